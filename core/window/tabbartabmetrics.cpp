#include "window/tabbartabmetrics.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

namespace Kv {

TabBarTabMetrics::TabBarTabMetrics()
    : QWidget(nullptr)
{
    // The defaults come first, so that a style sheet setting only some of
    // the widths leaves the others at their defaults.
    init();
    ensurePolished();
}

TabBarTabMetrics *TabBarTabMetrics::instance()
{
    static QMutex mutex;
    static QPointer<TabBarTabMetrics> metrics;

    QMutexLocker locker(&mutex);
    if (!metrics) {
        metrics = new TabBarTabMetrics;
        // A widget must go before the application object; a run that ends
        // without the quit signal leaves the never-shown object to the exit.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, metrics,
            [m = metrics.data()] { delete m; });
    }
    return metrics;
}

void TabBarTabMetrics::init()
{
    if (!m_metrics.isEmpty())
        return;
    m_metrics.insert(NormalMaxWidth, 250);
    m_metrics.insert(NormalMinWidth, 100);
    m_metrics.insert(ActiveMinWidth, 100);
    m_metrics.insert(OverflowedWidth, 100);
    m_metrics.insert(PinnedWidth, -1);
}

} // namespace Kv
