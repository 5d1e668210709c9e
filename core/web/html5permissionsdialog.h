#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWebEnginePage>

class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTreeWidget;
class QVBoxLayout;

namespace Kv {

// Reviews and removes the site permissions that the notification bar
// remembered, one feature at a time. It works on its own copy of the lists;
// "OK" writes the removals into the stored lists and makes the store reload
// them. It cannot add entries.
class KELVRA_CORE_EXPORT HTML5PermissionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HTML5PermissionsDialog(QWidget *parent = nullptr);

    void showFeaturePermissions(QWebEnginePage::Feature feature);
    QWebEnginePage::Feature currentFeature() const;

    QTreeWidget *treeWidget() const { return m_treeWidget; }
    QComboBox *featureSelector() const { return m_feature; }

private Q_SLOTS:
    void removeEntry();
    void featureIndexChanged();
    void saveSettings();

private:
    void setupUI();
    void loadSettings();

    // One entry taken out since the last save, to be taken out of the stored
    // lists too: those may have grown while the dialog was open.
    struct Removal
    {
        QWebEnginePage::Feature feature;
        bool denied;
        QString site;
    };

    QGridLayout *m_gridLayout = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;
    QSpacerItem *m_verticalSpacer = nullptr;
    QPushButton *m_remove = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QTreeWidget *m_treeWidget = nullptr;
    QHBoxLayout *m_topLayout = nullptr;
    QLabel *m_label = nullptr;
    QComboBox *m_feature = nullptr;
    QSpacerItem *m_horizontalSpacer = nullptr;

    QHash<QWebEnginePage::Feature, QStringList> m_granted;
    QHash<QWebEnginePage::Feature, QStringList> m_denied;
    QList<Removal> m_removals;
};

} // namespace Kv
