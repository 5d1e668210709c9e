#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QTabBar>
#include <QWidget>

class QHBoxLayout;

namespace Kv {

class TabBar;
class TabBarScrollWidget;

// The tab strip of one tab space. It behaves like one tab bar with one run of
// indexes, but holds two bars: the pinned tabs first, then the normal tabs.
// A global index below the number of pinned tabs names a pinned tab, every
// higher index a normal one. Each bar scrolls on its own, and a corner
// container at each end holds the owners' buttons.
//
// The strip knows nothing of web tabs: tab widths, close-button policy and
// drag and drop live in MainTabBar through the four virtual operations.
class KELVRA_CORE_EXPORT ComboTabBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(int count READ count)

public:
    enum SizeType {
        PinnedWidth = 0,
        ActiveMinWidth = 1,
        NormalMinWidth = 2,
        NormalMaxWidth = 3,
        OverflowedWidth = 4,
        ExtraReservedWidth = 5,
    };

    enum DropIndicatorPosition { BeforeTab = 0, AfterTab = 1 };

    explicit ComboTabBar(QWidget *parent = nullptr);

    int addTab(const QString &text);
    int addTab(const QIcon &icon, const QString &text);
    int insertTab(int index, const QString &text);
    int insertTab(int index, const QIcon &icon, const QString &text, bool pinned = false);
    void removeTab(int index);
    void moveTab(int from, int to);

    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool enabled);
    QColor tabTextColor(int index) const;
    void setTabTextColor(int index, const QColor &color);
    QRect tabRect(int index) const;
    QRect draggedTabRect() const;
    QPixmap tabPixmap(int index) const;

    // Index of the tab under pos (strip coordinates), -1 when none.
    int tabAt(const QPoint &pos) const;
    // True over the bare surface of a bar beside its tabs.
    bool emptyArea(const QPoint &pos) const;

    int mainTabBarCurentIndex() const;
    int currentIndex() const;
    int count() const;
    int pinnedTabsCount() const;
    int normalTabsCount() const;
    bool isPinned(int index) const;
    bool validIndex(int index) const { return index >= 0 && index < count(); }

    void setDrawBase(bool drawTheBase);
    bool drawBase() const;
    Qt::TextElideMode elideMode() const;
    void setElideMode(Qt::TextElideMode elide);
    QString tabText(int index) const;
    void setTabText(int index, const QString &text);
    void setTabToolTip(int index, const QString &tip);
    QString tabToolTip(int index) const;
    bool tabsClosable() const;
    void setTabsClosable(bool closable);
    void setTabButton(int index, QTabBar::ButtonPosition position, QWidget *widget);
    QWidget *tabButton(int index, QTabBar::ButtonPosition position) const;
    QTabBar::SelectionBehavior selectionBehaviorOnRemove() const;
    void setSelectionBehaviorOnRemove(QTabBar::SelectionBehavior behavior);
    bool expanding() const;
    void setExpanding(bool enabled);
    bool isMovable() const;
    void setMovable(bool movable);
    bool documentMode() const;
    void setDocumentMode(bool set);
    void setFocusPolicy(Qt::FocusPolicy policy);
    void setObjectName(const QString &name);
    void setMouseTracking(bool enable);
    bool usesScrollButtons() const;
    void setUsesScrollButtons(bool useButtons);

    void insertCloseButton(int index);
    void setCloseButtonsToolTip(const QString &tip);
    QTabBar::ButtonPosition closeButtonPosition() const;
    QTabBar::ButtonPosition iconButtonPosition() const;
    QSize closeButtonSize() const;
    QSize iconButtonSize() const;

    void showDropIndicator(int index, DropIndicatorPosition position);
    void clearDropIndicator();

    bool isDragInProgress() const;
    bool isScrollInProgress() const;
    bool isMainBarOverflowed() const;

    int cornerWidth(Qt::Corner corner) const;
    void addCornerWidget(QWidget *widget, Qt::Corner corner);
    // A corner widget its owner shows only while the normal bar overflows
    // (a list of the tabs, say): whether the tabs fit is judged without it,
    // so that the strip leaves scroll mode as soon as they fit again.
    void addOverflowCornerWidget(QWidget *widget, Qt::Corner corner);

    int mainTabBarWidth() const;
    int pinTabBarWidth() const;

    void updatePinnedTabBarVisibility();

    // A width metric of the strip; the base values suit a plain strip.
    virtual int comboTabBarPixelMetric(SizeType sizeType) const;
    // The width of a normal tab while the normal bar overflows: the metric,
    // but never wider than the visible part of the bar, so that the current
    // tab fits in it whole.
    int overflowedTabWidth(int metricWidth) const;
    // Size of the tab at a global index; fast asks for the cheap answer used
    // while the normal bar overflows.
    virtual QSize tabSizeHint(int index, bool fast = false) const;

    TabBar *mainTabBar() const { return m_mainTabBar; }

Q_SIGNALS:
    void overFlowChanged(bool overFlow);
    void currentChanged(int index);
    void tabCloseRequested(int index);
    void tabMoved(int from, int to);
    void scrollBarValueChanged(int value);

public Q_SLOTS:
    void setUpLayout();
    void ensureVisible(int index = -1, int xmargin = -1, bool animated = true);
    void setCurrentIndex(int index);

protected:
    int mainTabBarCount() const; // normal tabs
    bool event(QEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    void setCurrentNextEnabledIndex(int offset);

    virtual void tabInserted(int index);
    virtual void tabRemoved(int index);

private Q_SLOTS:
    void setMinimumWidths();
    void sCurrentChanged(int index);
    void sTabCloseRequested(int index);
    void sTabMoved(int from, int to);
    void closeTabFromButton();
    void updateTabBars();
    void emitOverFlowChanged();
    void keepCurrentInView();

private:
    TabBar *localTabBar(int index = -1) const;
    int toLocalIndex(int globalIndex) const;
    QRect mapFromLocalTabRect(const QRect &rect, QWidget *tabBar) const;
    QWidget *widgetAt(const QPoint &pos) const;
    // The width of a corner's widgets as the strip lays them out while its
    // normal bar does not overflow.
    int steadyCornerWidth(const QHBoxLayout *layout) const;

    TabBar *m_mainTabBar;
    TabBar *m_pinnedTabBar;
    QHBoxLayout *m_mainLayout;
    QHBoxLayout *m_leftLayout;
    QHBoxLayout *m_rightLayout;
    QWidget *m_leftContainer;
    QWidget *m_rightContainer;
    TabBarScrollWidget *m_mainTabBarWidget;
    TabBarScrollWidget *m_pinnedTabBarWidget;
    QString m_closeButtonsToolTip;
    QList<QPointer<QWidget>> m_overflowCornerWidgets;
    bool m_mainBarOverFlowed = false;
    bool m_lastAppliedOverflow = false;
    // While set, a change of current tab inside a bar is not turned into the
    // strip's currentChanged(): the bars and the tab stack set it around
    // their own index juggling.
    bool m_blockCurrentChangedSignal = false;

    friend class TabBar;
    friend class TabStackedWidget;
};

} // namespace Kv
