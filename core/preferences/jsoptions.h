#pragma once

#include "kelvracore_export.h"

#include <QDialog>

class QCheckBox;

namespace Kv {

// What the script of web pages may do: open popup windows, change the
// window size, use the clipboard. OK stores the switches at once, apart
// from the preferences dialog, and the running browser applies them.
class KELVRA_CORE_EXPORT JSOptions : public QDialog
{
    Q_OBJECT

public:
    explicit JSOptions(QWidget *parent = nullptr);

public Q_SLOTS:
    void accept() override;

private:
    void setupUI();

    QCheckBox *m_changeGeometry = nullptr;
    QCheckBox *m_accessClipboard = nullptr;
    QCheckBox *m_openWindow = nullptr;
};

} // namespace Kv
