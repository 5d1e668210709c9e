/*
 * Puts a search field, the history tree and two buttons into one dialog and turns what the tree
 * reports into page loads, clipboard text and deletions. The tree's signals carry the address to
 * open, while the context menu passes none and so falls back to the tree's selection. Pages open
 * through getWindow(), which replaces a window that is gone, and searching and deleting are handed
 * on to the tree.
 */
#include "history/historymanager.h"

#include "app/application.h"
#include "history/history.h"
#include "history/historytreeview.h"
#include "web/loadrequest.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace Kv {

HistoryManager::HistoryManager(BrowserWindow *window, QWidget *parent, History *history)
    : QDialog(parent)
    , m_window(window)
    , m_history(history ? history : Application::instance()->history())
{
    setObjectName(QStringLiteral("history-manager"));
    // Closing the dialog deletes it, so code that runs an event loop of its own must expect the
    // manager to be gone afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Application::getAppIcon(QStringLiteral("history"), QStringLiteral("other")));
    setWindowTitle(tr("History"));
    resize(762, 477);
    // Shown in a tab, the tree takes the tab's height beside the floating
    // button.
    setProperty(WebTab::keepsHeightProperty, true);

    // The grid has three columns: the tree spans all of them, the search field shares the last one
    // with the lower spacer, and the spacers take up the spare width.
    auto *layout = new QGridLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("history-manager-search"));
    m_search->setPlaceholderText(tr("Search..."));
    m_tree = new HistoryTreeView(this, m_history);
    m_deleteButton = new QPushButton(tr("Delete"), this);
    m_deleteButton->setObjectName(QStringLiteral("history-manager-delete"));
    m_clearButton = new QPushButton(tr("Clear All History"), this);
    m_clearButton->setObjectName(QStringLiteral("history-manager-clear"));

    layout->addItem(
        new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0, 1, 2);
    layout->addWidget(m_search, 0, 2);
    layout->addWidget(m_tree, 1, 0, 1, 3);
    layout->addWidget(m_deleteButton, 2, 0);
    layout->addWidget(m_clearButton, 2, 1);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);

    connect(
        m_tree, &HistoryTreeView::urlActivated, this, [this](const QUrl &url) { openUrl(url); });
    connect(m_tree, &HistoryTreeView::urlCtrlActivated, this,
        [this](const QUrl &url) { openUrlInNewTab(url); });
    connect(m_tree, &HistoryTreeView::urlShiftActivated, this,
        [this](const QUrl &url) { openUrlInNewWindow(url); });
    connect(
        m_tree, &HistoryTreeView::contextMenuRequested, this, &HistoryManager::createContextMenu);
    connect(m_search, &QLineEdit::textChanged, this, &HistoryManager::search);
    connect(m_deleteButton, &QPushButton::clicked, m_tree, &HistoryTreeView::removeSelectedItems);
    connect(m_clearButton, &QPushButton::clicked, this, &HistoryManager::clearHistory);

    m_tree->setFocus();
}

void HistoryManager::setMainWindow(BrowserWindow *window)
{
    // Null is ignored, so a window set earlier stays in use.
    if (window)
        m_window = window;
}

BrowserWindow *HistoryManager::getWindow()
{
    // m_window turns null by itself when the window is destroyed; the replacement is kept for
    // later calls.
    if (!m_window) {
        if (Application *app = Application::instance())
            m_window = app->getWindow();
    }
    return m_window;
}

void HistoryManager::search(const QString &searchText)
{
    m_tree->search(searchText);
}

// An empty address means "whatever is selected". This lets the same slots serve the tree's
// signals, which bring an address, and the context menu, which does not.
QUrl HistoryManager::urlOrSelected(const QUrl &url) const
{
    return url.isEmpty() ? m_tree->selectedUrl() : url;
}

void HistoryManager::openUrl(const QUrl &url)
{
    BrowserWindow *window = getWindow();
    if (!window || !window->tabWidget())
        return;
    // The tab at -1 is the current one; without it nothing is loaded.
    if (WebTab *tab = window->tabWidget()->webTab(-1))
        tab->load(LoadRequest(urlOrSelected(url)));
}

void HistoryManager::openUrlInNewTab(const QUrl &url)
{
    BrowserWindow *window = getWindow();
    if (window && window->tabWidget())
        window->tabWidget()->addView(urlOrSelected(url));
}

void HistoryManager::openUrlInNewWindow(const QUrl &url)
{
    // Needs the application rather than getWindow(), as the page gets a window of its own.
    if (Application *app = Application::instance())
        app->createWindow(Application::NewWindow, urlOrSelected(url));
}

void HistoryManager::openUrlInNewPrivateWindow(const QUrl &url)
{
    if (Application *app = Application::instance())
        app->startPrivateBrowsing(urlOrSelected(url));
}

void HistoryManager::createContextMenu(const QPoint &pos)
{
    QMenu menu;
    // The lambdas are needed for the default argument: a slot connected by its pointer would be
    // given the action's checked state, which is no address.
    QAction *newTab = menu.addAction(tr("Open In New Tab"), this, [this] { openUrlInNewTab(); });
    QAction *newWindow = menu.addAction(
        Application::getAppIcon(QStringLiteral("new-window"), QStringLiteral("other")),
        tr("Open In New Window"), this, [this] { openUrlInNewWindow(); });
    QAction *privateWindow = menu.addAction(
        tr("Open In New Private Window"), this, [this] { openUrlInNewPrivateWindow(); });
    menu.addSeparator();
    QAction *copyUrl = menu.addAction(tr("Copy Url"), this, &HistoryManager::copyUrl);
    QAction *copyTitle = menu.addAction(tr("Copy Title"), this, &HistoryManager::copyTitle);
    menu.addSeparator();
    menu.addAction(tr("Delete"), m_tree, &HistoryTreeView::removeSelectedItems);

    // Without a selected address, as with a time bucket, there is nothing to open or copy.
    // "Delete" stays enabled because whole buckets can be deleted too.
    if (m_tree->selectedUrl().isEmpty()) {
        for (QAction *action : { newTab, newWindow, privateWindow, copyUrl, copyTitle })
            action->setEnabled(false);
    }

    // Blocks until the menu closes, which is why the menu can live on the stack. The position is
    // passed on as it came, and exec() takes it as a screen position.
    menu.exec(pos);
}

void HistoryManager::copyUrl()
{
    QGuiApplication::clipboard()->setText(m_tree->selectedUrl().toString());
}

void HistoryManager::copyTitle()
{
    QGuiApplication::clipboard()->setText(m_tree->currentIndex().data().toString());
}

void HistoryManager::clearHistory()
{
    // The message box runs its own event loop, in which the manager may be closed and deleted. The
    // guard is then null, and m_history must not be read through the dead object.
    QPointer<HistoryManager> guard(this);
    const QMessageBox::StandardButton answer = QMessageBox::warning(this, tr("Confirmation"),
        tr("Are you sure you want to delete all history?"), QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes && guard)
        m_history->clearHistory();
}

void HistoryManager::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        m_tree->removeSelectedItems();
    // Not the dialog's handling: Escape must not close a manager that lives
    // in a tab.
    QWidget::keyPressEvent(event);
}

} // namespace Kv
