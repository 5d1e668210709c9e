#pragma once

#include "kelvracore_export.h"
#include "web/webtab.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QDataStream;
class QSplitter;
class QVBoxLayout;

namespace Kv {

class BrowserWindow;
class MaquetteGridItem;
class TabWidget;

// The central widget of a browser window: the window's tab spaces in a grid
// of columns that split into rows. It keeps the list of the window's tab
// spaces (in creation order) and which one is current, frames each with a
// padding, marks the current one with a border, and creates, restores and
// removes tab spaces. Columns and cells are owned through the widget tree;
// the list and the hash only refer.
class KELVRA_CORE_EXPORT TabsSpaceSplitter : public QWidget
{
    Q_OBJECT

public:
    enum TabsSpacePosition { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    // One tab space inside the window record: where it sits, its home page
    // and its tabs.
    struct KELVRA_CORE_EXPORT SavedTabsSpace
    {
        SavedTabsSpace();
        SavedTabsSpace(TabsSpaceSplitter *splitter, TabWidget *tabWidget);

        // Every tab valid, and a current tab.
        bool isValid() const;
        void clear();

        int x = 0;
        int y = 0;
        int currentTab = -1;
        QString homeUrl;
        QVector<WebTab::SavedTab> tabs;
    };

    struct TabsSpaceInfo
    {
        int x = 0;
        int y = 0;
        QWidget *column = nullptr;
    };

    explicit TabsSpaceSplitter(BrowserWindow *window);

    // Every column and row at its cells' least size, and at least the
    // window's least width; never more than the window's screen holds.
    QSize minimumSizeHint() const override;

    void loadSettings();

    int count() const { return m_tabWidgets.count(); }
    int horizontalCount() const;

    // The space at index in creation order; the current space for a negative index.
    TabWidget *tabWidget(int index = -1) const;
    // The first space whose rectangle holds point (grid coordinates); the
    // current space when none does.
    TabWidget *tabWidget(const QPoint &point) const;

    TabsSpaceInfo tabsSpaceInfo(TabWidget *tabWidget) const;

    // A space (a new one when null) as a new column at the right end.
    TabWidget *createNewTabsSpace(TabWidget *tabWidget = nullptr);
    TabWidget *createNewTabsSpace(int x, int y);
    // A new space at the right end that first receives tab.
    TabWidget *createNewTabsSpace(WebTab *tab);
    // A new space beside reference, on the given side.
    TabWidget *createNewTabsSpace(TabsSpacePosition position, TabWidget *reference);

    void insertTabsSpace(int x, int y, TabWidget *tabWidget);
    void insertTabsSpace(TabsSpacePosition position, TabWidget *tabWidget, TabWidget *reference);

    // Recreates a space from its record; false, creating nothing, for a
    // record without tabs.
    bool restoreTabsSpace(const SavedTabsSpace &tabsSpace);

    // Takes a space out of the grid; its cell (or its column, when it was
    // the column's last cell) goes 200 ms later. The other half of its
    // splitter takes its room (see the window's tabsSpaceRemoved()).
    void removeTabsSpace(TabWidget *tabWidget);

    // Makes tabWidget current; the window calls it, and marks it with
    // markCurrent() once nothing holds the spaces' looks still.
    void currentTabWidgetChanged(TabWidget *tabWidget);
    // Puts the border on the current space's cell alone. The style sheet
    // polishes every widget of the space again.
    void markCurrent();

    // The style sheet that marks the current space's cell.
    static QString borderStyleSheet();

    // Whether tabWidget alone fills a grid of several spaces.
    bool isInFullView(TabWidget *tabWidget) const;
    // One space fills the grid; again, the grid comes back as it was.
    void toggleFullView(TabWidget *tabWidget);
    // The window's spaces as a new window template named "Session" (made
    // unique), not yet written; the caller owns it.
    MaquetteGridItem *maquetteGridItem();

public Q_SLOTS:
    void autoResize();
    void tabsSpaceInFullView(Kv::TabWidget *tabWidget);

private:
    QWidget *tabWidgetContainer(TabWidget *tabWidget);
    QSplitter *createColumn();
    int liveRowCount(QWidget *column) const;
    // The space of a cell of the grid; null for a cell on its way out.
    TabWidget *cellSpace(QWidget *cell) const;
    static void giveFairShare(QSplitter *splitter, int index);
    // The grid comes back as it was before a space filled it; also when
    // another space becomes current or a space joins the grid.
    void leaveFullView();
    void showWholeGrid();

    BrowserWindow *m_window;
    TabWidget *m_currentTabWidget = nullptr;
    QList<TabWidget *> m_tabWidgets;
    QVBoxLayout *m_layout;
    QSplitter *m_horizontalSplitter;
    QHash<QWidget *, QSplitter *> m_verticalSplitters;
    int m_padding = 7;
    bool m_showActive = true;
    // The space that fills the grid; the others are hidden meanwhile.
    QPointer<TabWidget> m_fullViewSpace;
    // The grid's sizes before one space was made to fill it.
    QList<int> m_columnSizesBeforeFullView;
    QHash<QSplitter *, QList<int>> m_rowSizesBeforeFullView;
};

KELVRA_CORE_EXPORT QDataStream &operator<<(
    QDataStream &stream, const TabsSpaceSplitter::SavedTabsSpace &tabsSpace);
KELVRA_CORE_EXPORT QDataStream &operator>>(
    QDataStream &stream, TabsSpaceSplitter::SavedTabsSpace &tabsSpace);

} // namespace Kv
