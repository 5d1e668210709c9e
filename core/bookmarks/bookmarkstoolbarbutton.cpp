/*
 * Shows one bookmark node as a flat button and turns mouse input into calls that open it. Title,
 * icon and tooltip are copied from the node, so a later edit shows once the bar has built a new
 * button. The press and release handlers decide what a click means, without QPushButton's clicked
 * signal, and call the activation methods; the entries of a folder's menu end in one of these too.
 */
#include "bookmarks/bookmarkstoolbarbutton.h"

#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarksmenuitems.h"
#include "bookmarks/bookmarksmodel.h"
#include "bookmarks/bookmarksutils.h"
#include "utils/plaintext.h"
#include "window/browserwindow.h"

#include <QMenu>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace Kv {

namespace {
constexpr int maxWidth = 150;
constexpr int iconWidth = 16;
constexpr int padding = 10;
constexpr int menuIndicatorWidth = 13;
} // namespace

// The node must not be null and must stay alive while the button uses it; the button never deletes
// it.
BookmarksToolbarButton::BookmarksToolbarButton(BookmarkItem *bookmark, QWidget *parent)
    : QPushButton(parent)
    , m_bookmark(bookmark)
{
    setObjectName(QStringLiteral("bookmarks-toolbar-button"));
    setProperty("folder", bookmark->isFolder());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setToolTip(PlainText::toolTip(createTooltip()));
    setFlat(true);
    refresh();

    if (m_bookmark->isFolder())
        createMenu();
}

void BookmarksToolbarButton::setMainWindow(BrowserWindow *window)
{
    m_window = window;
}

void BookmarksToolbarButton::setShowOnlyIcon(bool show)
{
    m_showOnlyIcon = show;
    refresh();
    updateGeometry();
    update();
}

void BookmarksToolbarButton::setShowOnlyText(bool show)
{
    m_showOnlyText = show;
    refresh();
    updateGeometry();
    update();
}

QString BookmarksToolbarButton::createTooltip() const
{
    const QString main = m_bookmark->description().isEmpty() ? m_bookmark->title()
                                                             : m_bookmark->description();
    if (m_bookmark->urlString().isEmpty())
        return main;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a title is left as it
    // is.
    return QStringLiteral("%1\n%2").arg(main, m_bookmark->urlString());
}

// Both parts are cleared first, or the one a mode leaves out would stay from before. With both
// modes set the button has neither text nor icon.
void BookmarksToolbarButton::refresh()
{
    setIcon(QIcon());
    setText(QString());
    if (!m_showOnlyIcon) {
        // "&" in a title is shown, not taken for a mnemonic.
        setText(PlainText::menuText(m_bookmark->title()));
    }
    if (!m_showOnlyText)
        setIcon(m_bookmark->icon());
}

// Adds up padding, icon, title, padding and room for the menu arrow, cut at 150. A folder title 80
// wide gives 10 + 16 + 80 + 10 + 13 = 129; one of 120 comes to 169 and gets 150.
QSize BookmarksToolbarButton::sizeHint() const
{
    const int base = padding + (m_showOnlyText ? 0 : iconWidth);
    int width = base;
    if (!m_showOnlyIcon) {
        width += fontMetrics().horizontalAdvance(m_bookmark->title()) + padding;
        if (menu())
            width += menuIndicatorWidth;
    }
    return QSize(qMin(width, maxWidth), height());
}

// Leaves the title out, so with icons shown a link can shrink to 26 and a folder with its title to
// 39.
QSize BookmarksToolbarButton::minimumSizeHint() const
{
    int width = padding + (m_showOnlyText ? 0 : iconWidth);
    if (!m_showOnlyIcon && menu())
        width += menuIndicatorWidth;
    return QSize(width, height());
}

void BookmarksToolbarButton::createMenu()
{
    auto *folderMenu = new QMenu(this);
    folderMenu->setObjectName(QStringLiteral("bookmarks-toolbar-menu"));
    setMenu(folderMenu);
    // Filled when it first drops down, so a bar of large folders builds fast.
    connect(folderMenu, &QMenu::aboutToShow, this, [this, folderMenu] {
        // A menu that has entries is kept as it is; changes in the store arrive with the new
        // button of the next rebuild.
        if (!folderMenu->isEmpty())
            return;
        // The first callback ties an entry to its node; the second puts off a submenu's icons
        // until that submenu opens.
        BookmarksMenuItems::addFolderContents(
            folderMenu, m_bookmark,
            [this](QAction *action) {
                connect(action, &QAction::triggered, this,
                        [this, action] { bookmarkActivated(BookmarksMenuItems::item(action)); });
            },
            [this](QMenu *submenu) {
                connect(submenu, &QMenu::aboutToShow, this,
                        &BookmarksToolbarButton::menuAboutToShow);
            });
        BookmarksMenuItems::loadIcons(folderMenu);
    });
}

// Works only when called by a signal, since the submenu is found through sender().
void BookmarksToolbarButton::menuAboutToShow()
{
    BookmarksMenuItems::loadIcons(qobject_cast<QMenu *>(sender()));
}

// While a menu action's signal is handled, the node comes from that action; on a direct call, as
// from mouseReleaseEvent(), the argument is used.
BookmarkItem *BookmarksToolbarButton::actionItem(BookmarkItem *item) const
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        return BookmarksMenuItems::item(action);
    return item;
}

void BookmarksToolbarButton::bookmarkActivated(BookmarkItem *item)
{
    item = actionItem(item);
    if (m_window)
        BookmarksUtils::openBookmark(m_window, item);
}

void BookmarksToolbarButton::bookmarkCtrlActivated(BookmarkItem *item)
{
    item = actionItem(item);
    if (m_window)
        BookmarksUtils::openBookmarkInNewTab(m_window, item);
}

void BookmarksToolbarButton::bookmarkShiftActivated(BookmarkItem *item)
{
    BookmarksUtils::openBookmarkInNewWindow(actionItem(item));
}

void BookmarksToolbarButton::openFolder(BookmarkItem *item)
{
    if (m_window)
        BookmarksUtils::openFolderInTabs(m_window, item);
}

void BookmarksToolbarButton::mousePressEvent(QMouseEvent *event)
{
    // Handled before the base class, whose press would drop down the menu. mouseReleaseEvent() has
    // no Ctrl+left case for folders, so the links open once.
    if (m_bookmark->isFolder() && event->buttons() == Qt::LeftButton
        && event->modifiers() == Qt::ControlModifier) {
        openFolder(m_bookmark);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_dragStart = event->pos();
    QPushButton::mousePressEvent(event);
}

void BookmarksToolbarButton::mouseMoveEvent(QMouseEvent *event)
{
    // Links are dragged to another place of the bar or into a folder; a
    // folder button drops down its menu on press instead.
    if (!m_bookmark->isUrl() || !(event->buttons() & Qt::LeftButton)
        || (event->pos() - m_dragStart).manhattanLength() < QApplication::startDragDistance()) {
        QPushButton::mouseMoveEvent(event);
        return;
    }

    // The drag takes the mouse release, so the pressed look has to be undone here.
    setDown(false);
    auto *data = new QMimeData;
    data->setData(BookmarksModel::mimeType(), BookmarksModel::encodeNodes({ m_bookmark }));
    data->setUrls({ m_bookmark->url() });
    data->setText(m_bookmark->title());

    // exec() runs an event loop of its own, in which the bar may rebuild and delete this button;
    // members are touched afterwards only if the guard still holds.
    QPointer<BookmarksToolbarButton> alive(this);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->exec(Qt::MoveAction);
    if (alive)
        m_dragStart = QPoint();
}

void BookmarksToolbarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Opening a folder may ask first, and the bar may rebuild (and this
    // button go) while the question is open.
    QPointer<BookmarksToolbarButton> alive(this);
    if (rect().contains(event->pos())) {
        const Qt::MouseButton button = event->button();
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // Modifiers are compared exactly: Ctrl+Shift with the left button matches no branch and
        // opens nothing, while the middle button opens a new tab whatever keys are held.
        if (m_bookmark->isUrl()) {
            if (button == Qt::MiddleButton)
                bookmarkCtrlActivated(m_bookmark);
            else if (button == Qt::LeftButton && modifiers == Qt::NoModifier)
                bookmarkActivated(m_bookmark);
            else if (button == Qt::LeftButton && modifiers == Qt::ControlModifier)
                bookmarkCtrlActivated(m_bookmark);
            else if (button == Qt::LeftButton && modifiers == Qt::ShiftModifier)
                bookmarkShiftActivated(m_bookmark);
            else if (modifiers == Qt::ControlModifier)
                bookmarkCtrlActivated(m_bookmark);
        } else if (m_bookmark->isFolder() && button == Qt::MiddleButton) {
            openFolder(m_bookmark);
        }
    }
    if (alive)
        QPushButton::mouseReleaseEvent(event);
}

void BookmarksToolbarButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    update();
}

void BookmarksToolbarButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    update();
}

} // namespace Kv
