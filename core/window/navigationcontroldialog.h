#pragma once

#include "kelvracore_export.h"

#include <QDialog>

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace Kv {

// Asked once per profile, at the first start: does the user navigate with
// the floating button or with a navigation tool bar in every tab space. The
// answer goes to the settings and takes effect in every window at once;
// the preferences can change it later.
class KELVRA_CORE_EXPORT NavigationControlDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NavigationControlDialog(QWidget *parent = nullptr);

    QPushButton *floatingButtonChoice() const { return m_floatingButtonChoice; }
    QPushButton *toolBarsChoice() const { return m_toolBarsChoice; }
    QDialogButtonBox *buttonBox() const { return m_buttonBox; }

    void save();

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void buttonCheckChanged(bool checked);

private:
    void setupUI();

    QGridLayout *m_layout;
    QDialogButtonBox *m_buttonBox;
    QLabel *m_question;
    QLabel *m_floatingButtonPicture;
    QLabel *m_toolBarsPicture;
    QPushButton *m_floatingButtonChoice;
    QPushButton *m_toolBarsChoice;
};

} // namespace Kv
