#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace Kv::ADB {

// Asks for a new filter list: one of the well-known lists or one of the
// user's own choice, with its title and download address editable. It only
// collects the two texts; the caller hands them to the manager, which checks
// them and creates the list.
class KELVRA_CORE_EXPORT SubscriptionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SubscriptionDialog(QWidget *parent = nullptr);

    QString title() const;
    QString address() const;

private Q_SLOTS:
    void indexChanged(int index);

private:
    struct Preset
    {
        QString title;
        QString address;
    };

    void setupUI();

    QFormLayout *m_layout = nullptr;
    QLabel *m_heading = nullptr;
    QComboBox *m_presets = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_title = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLineEdit *m_address = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QVector<Preset> m_presetList;
};

} // namespace Kv::ADB
