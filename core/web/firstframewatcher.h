#pragma once

#include "kelvracore_export.h"

#include <QObject>
#include <QTimer>

class QWebEnginePage;

namespace Kv {

// Tells once when a page has put its first frame on screen, so that work a
// start can leave for later (animations, the window's backdrop) does not take
// the processors from the page's renderer before that. A page that never gets
// that far (a server that does not answer) is not waited for longer than
// longestWait; a page that finishes or goes counts as shown. Deletes itself
// once it has told.
class KELVRA_CORE_EXPORT FirstFrameWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int longestWait = 2000;

    FirstFrameWatcher(QWebEnginePage *page, QObject *parent);

Q_SIGNALS:
    void shown();

private:
    void tell();

    QTimer m_longestWait;
    bool m_told = false;
};

} // namespace Kv
