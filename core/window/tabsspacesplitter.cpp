#include "window/tabsspacesplitter.h"

#include "app/application.h"
#include "app/settings.h"
#include "preferences/appearancepage.h"
#include "utils/recordstream.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/maquettegriditem.h"
#include "window/tabwidget.h"

#include <QDataStream>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTabsSpace, "kelvra.window.tabsspace")

namespace Kv {

namespace {

// Every record begins with a qint32 version, so no record is shorter.
constexpr qint64 minimumRecordSize = 4;

// A row lower than its strip and bars and this much of its page would show
// a sliver of the page, or none, while its keys act there.
constexpr int leastPageHeight = 60;

// No window is narrower, whatever its grid holds.
constexpr int windowLeastWidth = 300;

// The cell of one space. No column or row of the grid is narrower or lower
// than its cell's least size (the splitters hold no collapsible part), so a
// space is always in sight: as wide as its strip and bars need, and as high
// as they need with room for the page below them.
class TabsSpaceCell : public QWidget
{
public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override
    {
        const QSize least = QWidget::minimumSizeHint();
        return QSize(least.width(), least.height() + leastPageHeight);
    }
};

} // namespace

TabsSpaceSplitter::SavedTabsSpace::SavedTabsSpace()
    : homeUrl(BrowserWindow::startPageUrl().toString())
{
}

TabsSpaceSplitter::SavedTabsSpace::SavedTabsSpace(TabsSpaceSplitter *splitter, TabWidget *tabWidget)
{
    const TabsSpaceInfo info = splitter->tabsSpaceInfo(tabWidget);
    x = info.x;
    y = info.y;
    homeUrl = tabWidget->homeUrl().toString();

    // Tabs without address or history are left out, so live indexes and
    // record positions differ; the tab tree is renumbered to positions.
    QHash<int, int> positions;
    int currentPosition = -1;
    for (int i = 0; i < tabWidget->count(); ++i) {
        WebTab *tab = tabWidget->weTab(i);
        if (!tab)
            continue;

        WebTab::SavedTab record(tab);
        if (tabWidget->application(tab)) {
            // A dialog shown as a tab comes back as the window's home page.
            record.title = WebTab::SavedTab::homePageTitle();
            record.url = splitter->m_window->homePageUrl();
            record.icon
                = Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"));
        }

        if (i == tabWidget->currentIndex())
            currentPosition = tabs.count();
        if (!record.isValide())
            continue;
        positions.insert(i, tabs.count());
        tabs.append(record);
    }

    // A current tab that is left out hands its place to its right
    // neighbour (or the last tab), so that the space is still saved.
    if (currentPosition >= 0 && !tabs.isEmpty())
        currentTab = qMin(currentPosition, tabs.count() - 1);

    for (WebTab::SavedTab &record : tabs) {
        record.parentTab = positions.value(record.parentTab, -1);
        QVector<int> children;
        for (int child : qAsConst(record.childTabs)) {
            if (positions.contains(child))
                children.append(positions.value(child));
        }
        record.childTabs = children;
    }
}

bool TabsSpaceSplitter::SavedTabsSpace::isValid() const
{
    for (const WebTab::SavedTab &tab : tabs) {
        if (!tab.isValide())
            return false;
    }
    return currentTab >= 0;
}

void TabsSpaceSplitter::SavedTabsSpace::clear()
{
    x = 0;
    y = 0;
    currentTab = -1;
    tabs.clear();
}

QDataStream &operator<<(QDataStream &stream, const TabsSpaceSplitter::SavedTabsSpace &tabsSpace)
{
    RecordStreamVersion version(stream);
    stream << qint32(1);
    stream << qint32(tabsSpace.x);
    stream << qint32(tabsSpace.y);
    stream << tabsSpace.homeUrl;
    stream << qint32(tabsSpace.tabs.count());
    for (const WebTab::SavedTab &tab : tabsSpace.tabs)
        stream << tab;
    stream << qint32(tabsSpace.currentTab);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, TabsSpaceSplitter::SavedTabsSpace &tabsSpace)
{
    RecordStreamVersion version(stream);

    qint32 recordVersion = 0;
    stream >> recordVersion;
    if (recordVersion <= 0)
        return stream;

    qint32 x = 0;
    qint32 y = 0;
    QString homeUrl;
    stream >> x >> y >> homeUrl;
    tabsSpace.x = x;
    tabsSpace.y = y;
    tabsSpace.homeUrl = homeUrl;

    const RecordListRead read = readRecordList(stream, tabsSpace.tabs, minimumRecordSize);
    if (read.result == RecordListRead::ImpossibleCount) {
        qCWarning(lcTabsSpace) << "Tab-space record with an impossible tab count" << read.count
                               << "- record skipped";
        return stream;
    }
    if (read.result == RecordListRead::Truncated) {
        if (read.count > 0) {
            qCWarning(lcTabsSpace)
                << "Truncated tab-space record: read" << read.read << "of" << read.count << "tabs";
        }
        return stream;
    }

    qint32 currentTab = -1;
    stream >> currentTab;
    if (stream.status() == QDataStream::Ok)
        tabsSpace.currentTab = currentTab;
    return stream;
}

TabsSpaceSplitter::TabsSpaceSplitter(BrowserWindow *window)
    : QWidget(window)
    , m_window(window)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_horizontalSplitter = new QSplitter(this);
    m_horizontalSplitter->setContentsMargins(0, 0, 0, 0);
    // A space dragged to nothing would keep the current state and the keys
    // out of sight: every column and row keeps the least size of its cells
    // (TabsSpaceCell), wherever a handle is dragged and whatever sizes are
    // set or restored.
    m_horizontalSplitter->setChildrenCollapsible(false);
    m_layout->addWidget(m_horizontalSplitter);

    loadSettings();
}

QSize TabsSpaceSplitter::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint().expandedTo(QSize(windowLeastWidth, 0));
    // A window wider or higher than its screen would put spaces out of
    // sight at its far side: on a small screen the spaces share the room
    // there is instead.
    if (const QScreen *screen = m_window->screen()) {
        QSize room = screen->availableGeometry().size();
        if (m_window->isVisible())
            room -= m_window->frameGeometry().size() - size();
        least = least.boundedTo(room.expandedTo(QSize(windowLeastWidth, 0)));
    }
    return least;
}

QString TabsSpaceSplitter::borderStyleSheet()
{
    // rgb(), not rgba(): the colour string carries no alpha, and the style
    // sheet parser refuses an rgba() colour without one.
    return QStringLiteral("#tabwidget-stack { border: 4px solid rgb(%1); }")
        .arg(AppearancePage::colorString(QStringLiteral("accentnormal")));
}

void TabsSpaceSplitter::loadSettings()
{
    Settings settings;
    m_padding = settings.value(QStringLiteral("Settings/tabsSpacesPadding"), 7).toInt();
    m_showActive = settings.value(QStringLiteral("Settings/showActiveTabsSpace"), true).toBool();

    const QString border = borderStyleSheet();
    for (TabWidget *tabWidget : qAsConst(m_tabWidgets)) {
        tabWidget->loadSettings();
        QWidget *cell = tabWidget->parentWidget();
        cell->setContentsMargins(m_padding, m_padding, m_padding, m_padding);
        // A style sheet set on a cell polishes the whole space again, every
        // tab of it: it is set only when it changes.
        const QString sheet = tabWidget == m_currentTabWidget && m_showActive ? border : QString();
        if (cell->styleSheet() != sheet)
            cell->setStyleSheet(sheet);
    }
}

int TabsSpaceSplitter::horizontalCount() const
{
    return m_horizontalSplitter->count();
}

TabWidget *TabsSpaceSplitter::tabWidget(int index) const
{
    if (index < 0)
        return m_currentTabWidget;
    return m_tabWidgets.value(index);
}

TabWidget *TabsSpaceSplitter::tabWidget(const QPoint &point) const
{
    const QPoint global = mapToGlobal(point);
    for (TabWidget *tabWidget : m_tabWidgets) {
        if (tabWidget->rect().contains(tabWidget->mapFromGlobal(global)))
            return tabWidget;
    }
    return m_currentTabWidget;
}

TabsSpaceSplitter::TabsSpaceInfo TabsSpaceSplitter::tabsSpaceInfo(TabWidget *tabWidget) const
{
    TabsSpaceInfo info;
    if (!tabWidget)
        return info;
    QWidget *cell = tabWidget->parentWidget();
    for (int x = 0; x < m_horizontalSplitter->count(); ++x) {
        QWidget *column = m_horizontalSplitter->widget(x);
        QSplitter *rows = m_verticalSplitters.value(column);
        if (!rows)
            continue;
        for (int y = 0; y < rows->count(); ++y) {
            if (rows->widget(y) == cell) {
                info.x = x;
                info.y = y;
                info.column = column;
                return info;
            }
        }
    }
    return info;
}

QWidget *TabsSpaceSplitter::tabWidgetContainer(TabWidget *tabWidget)
{
    // A space joining the grid is shown beside the others.
    leaveFullView();

    auto *cell = new TabsSpaceCell(this);
    cell->setObjectName(QStringLiteral("tabsspace-container"));
    cell->setContentsMargins(m_padding, m_padding, m_padding, m_padding);
    auto *layout = new QVBoxLayout(cell);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_tabWidgets.append(tabWidget);
    m_currentTabWidget = tabWidget;

    tabWidget->setParent(cell);
    tabWidget->tabBar()->show();
    layout->addWidget(tabWidget->tabBar());
    layout->addWidget(tabWidget);
    tabWidget->show();

    connect(tabWidget, &TabWidget::focusIn, m_window, &BrowserWindow::tabWidgetIndexChanged);
    return cell;
}

QSplitter *TabsSpaceSplitter::createColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *rows = new QSplitter(Qt::Vertical, this);
    rows->setChildrenCollapsible(false);
    layout->addWidget(rows);
    m_verticalSplitters.insert(column, rows);
    return rows;
}

TabWidget *TabsSpaceSplitter::createNewTabsSpace(TabWidget *tabWidget)
{
    if (!tabWidget)
        tabWidget = new TabWidget(m_window, Application::NormalTabsSpace, nullptr);
    insertTabsSpace(horizontalCount(), 0, tabWidget);
    return tabWidget;
}

TabWidget *TabsSpaceSplitter::createNewTabsSpace(int x, int y)
{
    auto *tabWidget = new TabWidget(m_window, Application::NormalTabsSpace, nullptr);
    insertTabsSpace(x, y, tabWidget);
    return tabWidget;
}

TabWidget *TabsSpaceSplitter::createNewTabsSpace(WebTab *tab)
{
    auto *tabWidget = new TabWidget(m_window, Application::NormalTabsSpace, nullptr);
    tabWidget->addView(tab, Application::SelectTab | Application::AppendAtEnd);
    insertTabsSpace(horizontalCount(), 0, tabWidget);
    return tabWidget;
}

TabWidget *TabsSpaceSplitter::createNewTabsSpace(TabsSpacePosition position, TabWidget *reference)
{
    auto *tabWidget = new TabWidget(m_window, Application::NormalTabsSpace, nullptr);
    insertTabsSpace(position, tabWidget, reference);
    return tabWidget;
}

void TabsSpaceSplitter::insertTabsSpace(int x, int y, TabWidget *tabWidget)
{
    QWidget *cell = tabWidgetContainer(tabWidget);

    // Records from a damaged file may hold negative places.
    x = qMax(0, x);
    y = qMax(0, y);
    if (x >= horizontalCount()) {
        QSplitter *rows = createColumn();
        m_horizontalSplitter->addWidget(rows->parentWidget());
        rows->addWidget(cell);
        giveFairShare(m_horizontalSplitter, m_horizontalSplitter->indexOf(rows->parentWidget()));
    } else {
        QSplitter *rows = m_verticalSplitters.value(m_horizontalSplitter->widget(x));
        rows->insertWidget(y, cell);
        giveFairShare(rows, rows->indexOf(cell));
    }
}

void TabsSpaceSplitter::insertTabsSpace(
    TabsSpacePosition position, TabWidget *tabWidget, TabWidget *reference)
{
    const TabsSpaceInfo info = tabsSpaceInfo(reference);
    if (!info.column) {
        // Not a space of this grid: the new space gets a column of its own.
        insertTabsSpace(horizontalCount(), 0, tabWidget);
        return;
    }

    QWidget *cell = tabWidgetContainer(tabWidget);
    switch (position) {
    case Left:
    case Right: {
        QSplitter *rows = createColumn();
        m_horizontalSplitter->insertWidget(
            position == Left ? info.x : info.x + 1, rows->parentWidget());
        rows->addWidget(cell);
        giveFairShare(m_horizontalSplitter, m_horizontalSplitter->indexOf(rows->parentWidget()));
        break;
    }
    case Top:
    case Bottom: {
        QSplitter *rows = m_verticalSplitters.value(info.column);
        rows->insertWidget(position == Top ? info.y : info.y + 1, cell);
        giveFairShare(rows, rows->indexOf(cell));
        break;
    }
    }
}

bool TabsSpaceSplitter::restoreTabsSpace(const SavedTabsSpace &tabsSpace)
{
    if (tabsSpace.tabs.isEmpty())
        return false;

    auto *tabWidget = new TabWidget(m_window, Application::NormalTabsSpace, nullptr);
    tabWidget->restoreState(tabsSpace.tabs, tabsSpace.currentTab, QUrl(tabsSpace.homeUrl));

    // The tab tree: records name their children by position, and the space
    // holds its tabs in record order.
    for (int i = 0; i < tabsSpace.tabs.count(); ++i) {
        WebTab *parent = tabWidget->weTab(i);
        if (!parent)
            continue;
        for (int child : tabsSpace.tabs.at(i).childTabs) {
            if (WebTab *tab = tabWidget->weTab(child))
                parent->addChildTab(tab, -1);
        }
    }

    QPointer<TabWidget> guard(tabWidget);
    QTimer::singleShot(0, this, [guard] {
        if (guard)
            guard->tabBar()->ensureVisible(-1, -1, false);
    });

    if (WebTab *current = tabWidget->weTab())
        current->tabActivated();

    insertTabsSpace(tabsSpace.x, tabsSpace.y, tabWidget);
    return true;
}

int TabsSpaceSplitter::liveRowCount(QWidget *column) const
{
    QSplitter *rows = m_verticalSplitters.value(column);
    if (!rows)
        return 0;
    int live = 0;
    for (int y = 0; y < rows->count(); ++y) {
        if (cellSpace(rows->widget(y)))
            ++live;
    }
    return live;
}

TabWidget *TabsSpaceSplitter::cellSpace(QWidget *cell) const
{
    auto *space
        = cell ? cell->findChild<TabWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return space && m_tabWidgets.contains(space) ? space : nullptr;
}

void TabsSpaceSplitter::removeTabsSpace(TabWidget *tabWidget)
{
    const int index = m_tabWidgets.indexOf(tabWidget);
    if (index < 0)
        return;

    // The other half of its splitter takes its room: the space above it in
    // its column, or the one below; a space alone in its column leaves its
    // room to the column on its left, or the one on its right, and of that
    // column to the space beside its middle.
    const TabsSpaceInfo info = tabsSpaceInfo(tabWidget);
    QWidget *removed = tabWidget->parentWidget();
    QSplitter *splitter = m_verticalSplitters.value(info.column);
    int place = splitter ? splitter->indexOf(removed) : -1;
    if (info.column && liveRowCount(info.column) <= 1) {
        m_verticalSplitters.remove(info.column);
        removed = info.column;
        splitter = m_horizontalSplitter;
        place = splitter->indexOf(removed);
    }
    TabWidget *taker = nullptr;
    int takerPlace = -1;
    for (int step : { -1, 1 }) {
        for (int i = place + step;
             splitter && place >= 0 && i >= 0 && i < splitter->count() && takerPlace < 0;
             i += step) {
            QWidget *neighbour = splitter->widget(i);
            if (splitter != m_horizontalSplitter && cellSpace(neighbour)) {
                taker = cellSpace(neighbour);
                takerPlace = i;
            } else if (splitter == m_horizontalSplitter && liveRowCount(neighbour) > 0) {
                takerPlace = i;
                // The space of that column beside the middle of the room.
                const int middle = tabWidget->mapTo(this, tabWidget->rect().center()).y();
                QSplitter *rows = m_verticalSplitters.value(neighbour);
                for (int y = 0; rows && y < rows->count(); ++y) {
                    TabWidget *space = cellSpace(rows->widget(y));
                    if (space && (!taker || rows->widget(y)->mapTo(this, QPoint()).y() <= middle))
                        taker = space;
                }
            }
        }
    }
    QList<int> sizes = splitter ? splitter->sizes() : QList<int>();
    if (takerPlace >= 0 && place >= 0 && place < sizes.count()) {
        sizes[takerPlace] += sizes.at(place);
        sizes.removeAt(place);
    }
    m_tabWidgets.removeAt(index);
    if (!taker && !m_tabWidgets.isEmpty())
        taker = m_tabWidgets.first();

    // The cell leaves the grid at once (so places and counts stay right)
    // and is deleted a little later: the space may be inside one of its own
    // calls now.
    removed->hide();
    removed->setParent(this);
    QTimer::singleShot(200, removed, &QObject::deleteLater);
    if (splitter && sizes.count() == splitter->count())
        splitter->setSizes(sizes);

    // The window moves the border, the restore-closed-tab shortcut and the
    // menus to the space that took the room, so nothing points at the
    // removed one.
    m_window->tabsSpaceRemoved(tabWidget, taker);
}

void TabsSpaceSplitter::currentTabWidgetChanged(TabWidget *tabWidget)
{
    // The current space is one the person sees: one hidden by another's
    // full view brings the grid back.
    if (m_fullViewSpace && tabWidget != m_fullViewSpace)
        leaveFullView();
    m_currentTabWidget = tabWidget;
}

void TabsSpaceSplitter::markCurrent()
{
    if (!m_showActive)
        return;
    // Spaces become current silently when they are made, so the cell that
    // carries the border need not be the one marked until now: every other
    // cell is cleared.
    for (TabWidget *space : qAsConst(m_tabWidgets)) {
        if (space != m_currentTabWidget && !space->parentWidget()->styleSheet().isEmpty())
            space->parentWidget()->setStyleSheet(QString());
    }
    const QString border = borderStyleSheet();
    if (m_currentTabWidget && m_currentTabWidget->parentWidget()->styleSheet() != border)
        m_currentTabWidget->parentWidget()->setStyleSheet(border);
}

void TabsSpaceSplitter::autoResize()
{
    showWholeGrid();
    m_columnSizesBeforeFullView.clear();
    m_rowSizesBeforeFullView.clear();

    const int columns = m_horizontalSplitter->count();
    if (columns == 0)
        return;

    m_horizontalSplitter->setSizes(
        QList<int>::fromVector(QVector<int>(columns, m_horizontalSplitter->width() / columns)));
    for (QSplitter *rows : qAsConst(m_verticalSplitters)) {
        if (rows->count() > 0)
            rows->setSizes(QList<int>::fromVector(
                QVector<int>(rows->count(), rows->height() / rows->count())));
    }
}

void TabsSpaceSplitter::tabsSpaceInFullView(TabWidget *tabWidget)
{
    const TabsSpaceInfo info = tabsSpaceInfo(tabWidget);
    if (!info.column)
        return;

    // No space is narrower than its least size, so the others step out of
    // the grid, their handles with them, until it comes back; the space's
    // column and row then take all the room. Other columns' rows are left
    // as they are.
    showWholeGrid();
    for (int x = 0; x < m_horizontalSplitter->count(); ++x)
        m_horizontalSplitter->widget(x)->setVisible(x == info.x);
    QSplitter *rows = m_verticalSplitters.value(info.column);
    for (int y = 0; y < rows->count(); ++y)
        rows->widget(y)->setVisible(y == info.y);
    // The splitters share the room out at once, not at their next layout.
    m_horizontalSplitter->refresh();
    rows->refresh();
    m_fullViewSpace = tabWidget;
}

bool TabsSpaceSplitter::isInFullView(TabWidget *tabWidget) const
{
    return tabWidget && tabWidget == m_fullViewSpace && m_tabWidgets.count() >= 2
        && tabsSpaceInfo(tabWidget).column;
}

void TabsSpaceSplitter::toggleFullView(TabWidget *tabWidget)
{
    if (!isInFullView(tabWidget)) {
        if (!tabsSpaceInfo(tabWidget).column)
            return;
        // Another space in full view gives the grid back first.
        leaveFullView();
        m_columnSizesBeforeFullView = m_horizontalSplitter->sizes();
        m_rowSizesBeforeFullView.clear();
        for (QSplitter *rows : qAsConst(m_verticalSplitters))
            m_rowSizesBeforeFullView.insert(rows, rows->sizes());
        tabsSpaceInFullView(tabWidget);
        return;
    }
    leaveFullView();
}

void TabsSpaceSplitter::leaveFullView()
{
    if (!m_fullViewSpace && m_columnSizesBeforeFullView.isEmpty())
        return;
    showWholeGrid();

    // Back to the sizes the grid had, where the grid is still the same;
    // equal sizes where spaces came or went meanwhile.
    const QList<int> columns = m_columnSizesBeforeFullView;
    if (columns.count() != m_horizontalSplitter->count()) {
        autoResize();
    } else {
        m_horizontalSplitter->setSizes(columns);
        for (QSplitter *rows : qAsConst(m_verticalSplitters)) {
            const QList<int> sizes = m_rowSizesBeforeFullView.value(rows);
            if (sizes.count() == rows->count())
                rows->setSizes(sizes);
            else if (rows->count() > 0)
                rows->setSizes(QList<int>::fromVector(
                    QVector<int>(rows->count(), rows->height() / rows->count())));
        }
    }
    m_columnSizesBeforeFullView.clear();
    m_rowSizesBeforeFullView.clear();
}

void TabsSpaceSplitter::showWholeGrid()
{
    m_fullViewSpace = nullptr;
    bool shown = false;
    for (int x = 0; x < m_horizontalSplitter->count(); ++x) {
        QWidget *column = m_horizontalSplitter->widget(x);
        QSplitter *rows = m_verticalSplitters.value(column);
        for (int y = 0; rows && y < rows->count(); ++y) {
            if (rows->widget(y)->isHidden()) {
                rows->widget(y)->show();
                rows->refresh();
                shown = true;
            }
        }
        if (column->isHidden()) {
            column->show();
            shown = true;
        }
    }
    // Sizes set next apply to the whole grid, handles included.
    if (shown)
        m_horizontalSplitter->refresh();
}

void TabsSpaceSplitter::giveFairShare(QSplitter *splitter, int index)
{
    // A splitter that holds sizes already gives a new part only its size
    // hint, which can be a few pixels: the new part gets an equal share,
    // taken from the others in proportion to their sizes.
    QList<int> sizes = splitter->sizes();
    const int parts = sizes.count();
    if (parts < 2 || index < 0 || index >= parts)
        return;
    int total = 0;
    for (int size : qAsConst(sizes))
        total += size;
    if (total <= 0)
        return; // not laid out yet: the first layout shares the room
    const int share = total / parts;
    const int others = total - sizes.at(index);
    const int rest = total - share;
    for (int i = 0; i < parts; ++i) {
        if (i != index)
            sizes[i] = others > 0 ? int(qint64(sizes.at(i)) * rest / others) : rest / (parts - 1);
    }
    sizes[index] = share;
    splitter->setSizes(sizes);
}

} // namespace Kv

namespace Kv {

MaquetteGridItem *TabsSpaceSplitter::maquetteGridItem()
{
    const QString path = Application::ensureUniqueFilename(
        MaquetteGridItem::filePath(tr("Session")), QStringLiteral("(%1)"));
    auto *item = new MaquetteGridItem(QFileInfo(path).completeBaseName(), true);
    item->clear();
    for (TabWidget *tabWidget : qAsConst(m_tabWidgets))
        item->addTabsSpace(SavedTabsSpace(this, tabWidget));
    return item;
}

} // namespace Kv
