#pragma once

#include "kelvracore_export.h"

#include <QString>

namespace Kv {

class TabWidget;
class TipLabel;

// Shows the address of the link under the pointer: in the window's status
// bar while that bar is visible, else in a tool-tip-like label over the
// bottom-left corner of the current page.
class KELVRA_CORE_EXPORT StatusBarMessage
{
public:
    explicit StatusBarMessage(TabWidget *tabWidget);
    ~StatusBarMessage();

    StatusBarMessage(const StatusBarMessage &) = delete;
    StatusBarMessage &operator=(const StatusBarMessage &) = delete;

    void showMessage(const QString &message);
    void clearMessage();

    TipLabel *tipLabel() const { return m_statusBarText; }

private:
    TabWidget *m_tabWidget;
    TipLabel *m_statusBarText;
};

} // namespace Kv
