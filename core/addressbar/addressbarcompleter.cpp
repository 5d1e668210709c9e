/*
 * Keeps the shared completion list in step with one address bar. An edit enters complete(), which
 * cancels this bar's earlier jobs and starts a new one; refreshJobFinished() puts the rows into
 * the model, and showPopup() places the view under the bar. The view's signals are connected when
 * the list opens for this bar and dropped in slotPopupClosed(). Handlers that load or open
 * something begin with closeView(), which also holds back late results until the next edit, and
 * then emit signals to the bar or act on tabs and windows.
 */
#include "addressbar/addressbarcompleter.h"

#include "addressbar/addressbar.h"
#include "addressbar/addressbarcompleterdelegate.h"
#include "addressbar/addressbarcompletermodel.h"
#include "addressbar/addressbarcompleterrefreshjob.h"
#include "addressbar/addressbarcompleterview.h"
#include "app/application.h"
#include "bookmarks/bookmarks.h"
#include "history/history.h"
#include "web/tabbedwebview.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include <QScrollBar>
#include <QWindow>

namespace Kv {

// Both are null until the first completer is made, and so are the results of model() and view().
AddressBarCompleterModel *AddressBarCompleter::s_model = nullptr;
AddressBarCompleterView *AddressBarCompleter::s_view = nullptr;

namespace {

// The row of the typed text itself, always the first one when present.
bool isVisitRow(const QModelIndex &index)
{
    // An invalid index gives an empty value and so false; callers need not check first.
    return index.data(AddressBarCompleterModel::VisitSearchItemRole).toBool();
}

} // namespace

AddressBarCompleter::AddressBarCompleter(QObject *parent)
    : QObject(parent)
{
    // The pair is made once, and s_view stands for both.
    if (!s_view) {
        s_model = new AddressBarCompleterModel;
        s_view = new AddressBarCompleterView;
        s_view->setModel(s_model);
    }
}

AddressBarCompleter::~AddressBarCompleter()
{
    // The shared list outlives every bar: it must not keep showing for, or
    // handing keys to, a bar that is going away.
    if (s_view && m_addressBarWidget && s_view->focusProxy() == m_addressBarWidget.data()) {
        // Dropped before the list is hidden, so that nothing the hiding sets off calls into this
        // half-destroyed object.
        for (const QMetaObject::Connection &connection : qAsConst(m_viewConnections))
            disconnect(connection);
        s_view->hide();
        s_view->setFocusProxy(nullptr);
    }
}

void AddressBarCompleter::setTabWidget(TabWidget *tabWidget)
{
    m_tabWidget = tabWidget;
}

void AddressBarCompleter::setAddressBar(AddressBar *addressBar)
{
    m_addressBar = addressBar;
    m_addressBarWidget = addressBar;
}

QString AddressBarCompleter::currentBarText() const
{
    return m_addressBar ? m_addressBar->text() : QString();
}

void AddressBarCompleter::complete(const QString &string)
{
    const QString trimmed = string.trimmed();
    // Commands are run by the bar, never completed.
    if (trimmed.startsWith(QLatin1Char('!')))
        return;

    // The visit row stands for what the user typed last, also while the
    // result of that edit is still on its way.
    m_originalText = string;
    // A new edit lifts the block that closeView() put on showing results.
    m_popupClosed = false;
    // Sent before the new job is connected below, so it reaches the earlier jobs and not the new
    // one.
    emit cancelRefreshJob();

    auto *job = new AddressBarCompleterRefreshJob(trimmed);
    // Connected before deleteLater, so this slot is served first and sender() still finds the job.
    connect(job, &AddressBarCompleterRefreshJob::finished, this,
        &AddressBarCompleter::refreshJobFinished);
    // Also when this completer is gone by then.
    connect(job, &AddressBarCompleterRefreshJob::finished, job, &QObject::deleteLater);
    // The direct connection runs jobCancelled() within the emit itself; a queued one would wait
    // for the event loop while the job went on.
    connect(this, &AddressBarCompleter::cancelRefreshJob, job,
        &AddressBarCompleterRefreshJob::jobCancelled, Qt::DirectConnection);
}

void AddressBarCompleter::showMostVisited()
{
    // Focus comes first: showPopup() closes the list of a bar without focus.
    if (m_addressBar)
        m_addressBar->setFocus();
    complete(QString());
}

void AddressBarCompleter::refreshJobFinished()
{
    // Null when the call did not come from a job's signal.
    auto *job = qobject_cast<AddressBarCompleterRefreshJob *>(sender());
    if (!job)
        return;

    // Results can arrive out of order: once the job stamped 7 is shown, one stamped 5 is dropped
    // here. The rows are taken only from a job that passes; the others keep theirs.
    if (!job->isCanceled() && job->timestamp() > m_lastRefreshTimestamp && !m_popupClosed) {
        QList<QStandardItem *> completions = job->takeCompletions();
        // The job runs on a worker thread and cannot read the bookmark
        // store; the rows are marked here, on the GUI thread.
        if (Application *app = Application::instance()) {
            Bookmarks *bookmarks = app->bookmarks();
            for (QStandardItem *item : qAsConst(completions)) {
                const QUrl url = item->data(AddressBarCompleterModel::UrlRole).toUrl();
                if (!url.isEmpty() && bookmarks->isBookmarked(url))
                    item->setData(true, AddressBarCompleterModel::IsBookmarkRole);
            }
        }
        s_model->setCompletions(completions);
        m_lastRefreshTimestamp = job->timestamp();

        showPopup();
        // Puts the remembered suggestions back after the rows have changed. The call removes the
        // suggestion rows it finds first, so repeating it makes no duplicates.
        addSuggestions(m_suggestions);

        if (!s_view->currentIndex().isValid() && s_model->rowCount() > 0
            && isVisitRow(s_model->index(0, 0))) {
            // Selecting the visit row here is not the user's choice. Without the flag
            // currentChanged() would send a completion to the bar in the middle of typing.
            m_ignoreCurrentChanged = true;
            s_view->setCurrentIndex(s_model->index(0, 0));
            m_ignoreCurrentChanged = false;
        }

        emit showDomainCompletion(job->domainCompletion());

        // Read again after the signal above, since the bar may answer it by changing its text.
        m_originalText = currentBarText();
        s_view->setOriginalText(m_originalText);
    }

    // Harmless beside the connection made in complete(): Qt deletes an object once, however often
    // deleteLater() is called.
    job->deleteLater();
}

// Opens the list, or refits it when it is open already. Position, focus proxy and connections are
// set just on opening; the size is set each time.
void AddressBarCompleter::showPopup()
{
    Q_ASSERT(s_view);
    if (!m_addressBar || !m_addressBar->hasFocus() || s_model->rowCount() == 0) {
        // Not closeView(): this is no choice of the user, so m_popupClosed stays as it is and a
        // later result may open the list.
        s_view->close();
        return;
    }

    if (!s_view->isVisible()) {
        // The list overlaps the bar's last pixel row: a bar at y 100 with height 30 puts it at
        // 129. The height of 1 is a placeholder until adjustPopupSize().
        const QPoint topLeft = m_addressBar->mapToGlobal(QPoint(0, 0));
        s_view->setGeometry(QRect(QPoint(topLeft.x(), topLeft.y() + m_addressBar->height() - 1),
            QSize(m_addressBar->width(), 1)));
        s_view->setFocusProxy(m_addressBar);
        // Reset before currentChanged is connected below, so the bar hears nothing of it.
        s_view->setCurrentIndex(QModelIndex());

        // Kept so that exactly these connections can be dropped again; other completers connect to
        // the same view.
        m_viewConnections = {
            connect(s_view, &AddressBarCompleterView::closed, this,
                &AddressBarCompleter::slotPopupClosed),
            connect(s_view, &AddressBarCompleterView::indexActivated, this,
                &AddressBarCompleter::indexActivated),
            connect(s_view, &AddressBarCompleterView::indexCtrlActivated, this,
                &AddressBarCompleter::indexCtrlActivated),
            connect(s_view, &AddressBarCompleterView::indexShiftActivated, this,
                &AddressBarCompleter::indexShiftActivated),
            connect(s_view, &AddressBarCompleterView::indexDeleteRequested, this,
                &AddressBarCompleter::indexDeleteRequested),
            connect(s_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &AddressBarCompleter::currentChanged),
        };

        // Keeps the list above the bar's window with window managers that
        // stack by transient parent.
        if (QWidget *nativeParent = m_addressBar->nativeParentWidget()) {
            // A widget has no window handle before its native window exists, and the transient
            // parent must be set on that handle.
            s_view->createWinId();
            if (s_view->windowHandle() && nativeParent->window()->windowHandle())
                s_view->windowHandle()->setTransientParent(nativeParent->window()->windowHandle());
        }
    }

    adjustPopupSize();
}

void AddressBarCompleter::adjustPopupSize()
{
    // The first row's height stands for all rows. showPopup() gets here only with at least one
    // row.
    const int rowHeight = s_view->sizeHintForRow(0);
    m_originalText = currentBarText();
    s_view->setOriginalText(m_originalText);

    // At most 12 rows show at once; the rest are scrolled to. With rows of 30 pixels and a frame
    // of 1, 3 rows give 92 pixels and 20 rows give 362.
    const int rows = qMin(s_model->rowCount(), 12);
    s_view->resize(s_view->width(), rowHeight * rows + 2 * s_view->frameWidth());
    s_view->show();
}

// Undoes what showPopup() connected. If the connections stayed, the next opening would add a
// second set and one choice would be handled twice. Clearing the suggestions keeps them out of the
// next list.
void AddressBarCompleter::slotPopupClosed()
{
    m_suggestions.clear();
    for (const QMetaObject::Connection &connection : qAsConst(m_viewConnections))
        disconnect(connection);
    m_viewConnections.clear();
    emit popupClosed();
}

void AddressBarCompleter::closeView()
{
    // Set before closing, so that a job still running cannot bring the list back; complete()
    // resets it.
    m_popupClosed = true;
    s_view->close();
}

void AddressBarCompleter::closePopup()
{
    closeView();
}

void AddressBarCompleter::addSuggestions(const QStringList &suggestions)
{
    const QList<QStandardItem *> old = s_model->suggestionItems();
    // The row is asked for anew each time because a removal shifts the rows below it: of
    // suggestions at rows 4 and 5, the second is at 4 once the first is gone.
    for (QStandardItem *item : old)
        s_model->removeRow(item->row());

    QList<QStandardItem *> items;
    for (const QString &suggestion : suggestions) {
        auto *item = new QStandardItem;
        item->setText(suggestion);
        item->setData(suggestion, AddressBarCompleterModel::TitleRole);
        // The address role holds the plain words, since indexActivated() hands that role's text to
        // the bar.
        item->setData(suggestion, AddressBarCompleterModel::UrlRole);
        item->setData(m_suggestionsTerm, AddressBarCompleterModel::SearchStringRole);
        item->setData(true, AddressBarCompleterModel::SearchSuggestionRole);
        items.append(item);
    }
    s_model->addCompletions(items);
    // Remembered for refreshJobFinished(), which adds them again after the next result.
    m_suggestions = suggestions;
    showPopup();
}

void AddressBarCompleter::currentChanged(const QModelIndex &index)
{
    if (m_ignoreCurrentChanged)
        return;

    // With "git" typed, moving to a row showing "github.com" sends that text with false. A row
    // without text, or no row at all, sends "git" back with true.
    QString completion = index.data().toString();
    bool completeDomain = isVisitRow(index) && completion != m_originalText;
    if (completion.isEmpty()) {
        completion = m_originalText;
        completeDomain = true;
    }
    emit showCompletion(completion, completeDomain);
}

void AddressBarCompleter::indexActivated(const QModelIndex &index)
{
    closeView();

    // The flag tells a missing value from tab 0, as toInt() returns 0 for both.
    bool isTab = false;
    const int tabIndex = index.data(AddressBarCompleterModel::OpenTabIndexRole).toInt(&isTab);
    if (isTab && tabIndex >= 0) {
        auto *tabWidget = static_cast<TabWidget *>(
            index.data(AddressBarCompleterModel::OpenTabWidgetRole).value<void *>());
        switchToTab(tabWidget, tabIndex);
        return;
    }

    // The visit row may still stem from an earlier edit, so the text typed last is used instead of
    // the row's own.
    const QString text = isVisitRow(index)
        ? m_originalText
        : index.data(AddressBarCompleterModel::UrlRole).toString();
    // The text goes first because loadCompletion() carries none.
    emit showCompletion(text, false);
    emit loadCompletion();
}

void AddressBarCompleter::indexCtrlActivated(const QModelIndex &index)
{
    closeView();
    emit clearCompletion();

    if (!m_tabWidget)
        return;
    const QUrl url = index.data(AddressBarCompleterModel::UrlRole).toUrl();
    const QString title = index.data(AddressBarCompleterModel::TitleRole).toString();
    m_tabWidget->addView(LoadRequest(url), title,
        Application::NewTabTypeFlags(Application::SelectTab | Application::KeepEmptyUrl), false, -1,
        false);
}

void AddressBarCompleter::indexShiftActivated(const QModelIndex &index)
{
    closeView();

    const QString text = index.data(AddressBarCompleterModel::UrlRole).toString();
    if (index.data(AddressBarCompleterModel::OpenTabIndexRole).toInt() < 0) {
        emit clearCompletion();
        if (Application *app = Application::instance())
            app->createWindow(Application::NewWindow, QUrl(text));
        return;
    }
    // The page is open in a tab already: load it here instead.
    emit showCompletion(text, false);
    emit loadCompletion();
}

void AddressBarCompleter::indexDeleteRequested(const QModelIndex &index)
{
    if (!index.isValid())
        return;

    // Read before the row is removed, as the index is of no use afterwards.
    const int id = index.data(AddressBarCompleterModel::HistoryIdRole).toInt();
    if (Application *app = Application::instance())
        app->history()->deleteHistoryEntry(id);

    // Holds back repainting until the row is gone.
    s_view->setUpdatesEnabled(false);
    s_model->removeRow(index.row());
    s_view->setUpdatesEnabled(true);

    // Refits the height to the rows left; an empty list closes and stays closed until the next
    // edit.
    if (s_model->rowCount() > 0)
        showPopup();
    else
        closeView();
}

void AddressBarCompleter::switchToTab(TabWidget *tabWidget, int index)
{
    closeView();
    emit clearCompletion();

    // The row was made while the list was filled: the space may have gone
    // since (its page closed it, the person closed its window).
    BrowserWindow *window = nullptr;
    if (Application *app = Application::instance()) {
        for (BrowserWindow *candidate : app->windows()) {
            TabsSpaceSplitter *grid = candidate->tabsSpaceSplitter();
            for (int i = 0; grid && i < grid->count() && !window; ++i) {
                // Only the pointer's value is compared. It may point to a deleted object, so it is
                // not followed until a window is found to hold it.
                if (grid->tabWidget(i) == tabWidget)
                    window = candidate;
            }
        }
    }
    // The order of the tests matters: tabWidget->count() is reached only when a window was found.
    // With 3 tabs, index 3 is refused.
    if (!window || index < 0 || index >= tabWidget->count())
        return;

    // The person goes to that tab: its space becomes current, in its window
    // brought to the front, and the keys go to its page.
    tabWidget->setCurrentIndex(index);
    // Clears just the minimized bit, so a maximized window comes back maximized.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->focusTabsSpace(tabWidget);
    window->raise();
    window->activateWindow();
}

void AddressBarCompleter::loadString(const QString &text)
{
    // Takes the same road as a chosen row: close, show the text, then load it.
    closeView();
    emit showCompletion(text, false);
    emit loadCompletion();
}

} // namespace Kv
