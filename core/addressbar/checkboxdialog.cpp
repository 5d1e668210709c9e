/*
 * Builds a message box around one check box, which setCheckBox() hands over to the dialog to own,
 * so m_checkBox stays valid as long as the dialog does.
 */
#include "addressbar/checkboxdialog.h"

#include <QCheckBox>

namespace Kv {

CheckBoxDialog::CheckBoxDialog(const QMessageBox::StandardButtons &buttons, QWidget *parent)
    : QMessageBox(parent)
    , m_checkBox(new QCheckBox)
{
    setCheckBox(m_checkBox);
    setStandardButtons(buttons);
    // Adds to the flags the message box already has, so its window type is kept.
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void CheckBoxDialog::setCheckBoxText(const QString &text)
{
    m_checkBox->setText(text);
}

bool CheckBoxDialog::isChecked() const
{
    return m_checkBox->isChecked();
}

void CheckBoxDialog::setDefaultCheckState(Qt::CheckState state)
{
    m_checkBox->setChecked(state == Qt::Checked);
}

} // namespace Kv
