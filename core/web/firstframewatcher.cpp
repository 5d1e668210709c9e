#include "web/firstframewatcher.h"

#include <QWebEnginePage>

namespace Kv {

FirstFrameWatcher::FirstFrameWatcher(QWebEnginePage *page, QObject *parent)
    : QObject(parent)
{
    // The engine hands the page's contents size over with its first
    // composited frame.
    connect(page, &QWebEnginePage::contentsSizeChanged, this, &FirstFrameWatcher::tell);
    connect(page, &QWebEnginePage::loadFinished, this, &FirstFrameWatcher::tell);
    connect(page, &QObject::destroyed, this, &FirstFrameWatcher::tell);
    m_longestWait.setSingleShot(true);
    connect(&m_longestWait, &QTimer::timeout, this, &FirstFrameWatcher::tell);
    m_longestWait.start(longestWait);
}

void FirstFrameWatcher::tell()
{
    if (m_told)
        return;
    m_told = true;
    m_longestWait.stop();
    emit shown();
    deleteLater();
}

} // namespace Kv
