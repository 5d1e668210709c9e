#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QWidget>

namespace Kv {

// The tab widths every main tab strip of the process reads. A style sheet can
// set them with property declarations on this class; the object is never
// shown, so it is polished explicitly when it is made.
class KELVRA_CORE_EXPORT TabBarTabMetrics : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int normalMaxWidth READ normalMaxWidth WRITE setNormalMaxWidth)
    Q_PROPERTY(int normalMinWidth READ normalMinWidth WRITE setNormalMinWidth)
    Q_PROPERTY(int activeMinWidth READ activeMinWidth WRITE setActiveMinWidth)
    Q_PROPERTY(int overflowedWidth READ overflowedWidth WRITE setOverflowedWidth)
    Q_PROPERTY(int pinnedWidth READ pinnedWidth WRITE setPinnedWidth)

public:
    enum Metric {
        NormalMaxWidth = 0,
        NormalMinWidth = 1,
        ActiveMinWidth = 2,
        OverflowedWidth = 3,
        PinnedWidth = 4
    };

    static TabBarTabMetrics *instance();

    // Stores the initial values, but only while nothing was stored yet.
    void init();

    int normalMaxWidth() const { return m_metrics.value(NormalMaxWidth); }
    void setNormalMaxWidth(int value) { m_metrics[NormalMaxWidth] = value; }
    int normalMinWidth() const { return m_metrics.value(NormalMinWidth); }
    void setNormalMinWidth(int value) { m_metrics[NormalMinWidth] = value; }
    int activeMinWidth() const { return m_metrics.value(ActiveMinWidth); }
    void setActiveMinWidth(int value) { m_metrics[ActiveMinWidth] = value; }
    int overflowedWidth() const { return m_metrics.value(OverflowedWidth); }
    void setOverflowedWidth(int value) { m_metrics[OverflowedWidth] = value; }
    // -1 while not set: the first strip then measures it from its tab icon.
    int pinnedWidth() const { return m_metrics.value(PinnedWidth); }
    void setPinnedWidth(int value) { m_metrics[PinnedWidth] = value; }

private:
    TabBarTabMetrics();

    QHash<int, int> m_metrics;
};

} // namespace Kv
