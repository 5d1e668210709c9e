#pragma once

#include "kelvracore_export.h"

#include <QMessageBox>

class QCheckBox;

namespace Kv {

// A message box with one check box under its text, for questions whose
// answer the user may want remembered ("do not ask again").
class KELVRA_CORE_EXPORT CheckBoxDialog : public QMessageBox
{
    Q_OBJECT

public:
    CheckBoxDialog(const QMessageBox::StandardButtons &buttons, QWidget *parent = nullptr);

    void setCheckBoxText(const QString &text);
    bool isChecked() const;
    // Only Qt::Checked turns the box on; a partial state leaves it off.
    void setDefaultCheckState(Qt::CheckState state);

private:
    QCheckBox *m_checkBox;
};

} // namespace Kv
