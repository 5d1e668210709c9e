/*
 * Fills the History menu, whose first entries are built once and whose rest is made anew each time
 * it or a sub-menu opens. Page actions carry their address as action data, which
 * historyEntryActivated() reads back from the sender and openUrl() loads in the current tab.
 * Closed tabs carry a number instead and go to the tab widget. The tab widget is set after
 * construction and may vanish, so the slots that use it test it first.
 */
#include "history/historymenu.h"

#include "app/application.h"
#include "app/sqldatabase.h"
#include "history/history.h"
#include "utils/iconprovider.h"
#include "utils/plaintext.h"
#include "web/loadrequest.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/closedtabsmanager.h"
#include "window/tabwidget.h"

#include <QSqlQuery>
#include <QWebEngineHistory>

namespace Kv {

namespace {

QIcon appIcon(const char *name)
{
    return Application::getAppIcon(QLatin1String(name), QStringLiteral("other"));
}

} // namespace

HistoryMenu::HistoryMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("history-menu"));
    setTitle(tr("Hi&story"));

    // The entries from here to the two sub-menus are the ones fixedActions counts: four actions, a
    // separator and two menus make 7. An entry added or removed here must change that constant, or
    // aboutToShow() deletes a fixed entry or leaves an old one behind.
    m_back = addAction(appIcon("arrow-left"), tr("&Back"), this, &HistoryMenu::goBack);
    m_forward = addAction(appIcon("arrow-right"), tr("&Forward"), this, &HistoryMenu::goForward);
    addAction(appIcon("home"), tr("&Home"), this, &HistoryMenu::goHome);
    addAction(appIcon("history"), tr("Show &All History"), this, &HistoryMenu::showHistoryManager);
    addSeparator();

    m_menuMostVisited = new QMenu(tr("Most Visited"), this);
    m_menuClosedTabs = new QMenu(tr("Closed Tabs"), this);
    addMenu(m_menuMostVisited);
    addMenu(m_menuClosedTabs);

    connect(this, &QMenu::aboutToShow, this, &HistoryMenu::aboutToShow);
    connect(this, &QMenu::aboutToHide, this, &HistoryMenu::aboutToHide);
    connect(m_menuMostVisited, &QMenu::aboutToShow, this, &HistoryMenu::aboutToShowMostVisited);
    connect(m_menuClosedTabs, &QMenu::aboutToShow, this, &HistoryMenu::aboutToShowClosedTabs);
}

void HistoryMenu::setTabWidget(TabWidget *tabWidget)
{
    m_tabWidget = tabWidget;
}

QString HistoryMenu::shortTitle(const QString &title)
{
    // A title of 40 characters stays whole; one of 41 becomes 42 long, its first 40 and the two
    // dots.
    return title.size() > 40 ? title.left(40) + QLatin1String("..") : title;
}

void HistoryMenu::goBack()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab(-1))
        tab->webView()->back();
}

void HistoryMenu::goForward()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab(-1))
        tab->webView()->forward();
}

void HistoryMenu::goHome()
{
    if (m_tabWidget)
        openUrl(m_tabWidget->homeUrl());
}

void HistoryMenu::showHistoryManager()
{
    if (m_tabWidget)
        m_tabWidget->openHistoryDialog();
}

void HistoryMenu::aboutToShow()
{
    if (m_tabWidget) {
        if (WebTab *tab = m_tabWidget->webTab(-1); tab && tab->webView()) {
            m_back->setEnabled(tab->webView()->history()->canGoBack());
            m_forward->setEnabled(tab->webView()->history()->canGoForward());
        }
    }

    // A copy of the list, so the indexes hold while actions are removed. Entries 0 to 6 are fixed;
    // from 7 on come the separator and visits of the last opening, which would otherwise pile up.
    const QList<QAction *> all = actions();
    for (int i = fixedActions; i < all.size(); ++i) {
        removeAction(all.at(i));
        delete all.at(i);
    }
    addSeparator();

    QSqlQuery query(SqlDatabase::instance()->database());
    // If the query fails, the menu still opens with its fixed entries.
    if (!query.exec(QStringLiteral("SELECT title, url FROM history ORDER BY date DESC LIMIT 10")))
        return;
    while (query.next()) {
        const QUrl url(query.value(1).toString());
        // The title comes from a web page, so it is cut first and then passed through menuText()
        // before it becomes the label of an action.
        QAction *action = addAction(IconProvider::iconForUrl(url, false),
            PlainText::menuText(shortTitle(query.value(0).toString())), this,
            &HistoryMenu::historyEntryActivated);
        action->setData(url);
    }
}

void HistoryMenu::aboutToHide()
{
    // The two are disabled for the page seen at opening. A disabled action does not trigger, so
    // that state must not last while the menu is closed and the page changes.
    m_back->setEnabled(true);
    m_forward->setEnabled(true);
}

void HistoryMenu::aboutToShowMostVisited()
{
    m_menuMostVisited->clear();
    if (Application *app = Application::instance()) {
        const QVector<History::HistoryEntry> entries = app->history()->mostVisited(10);
        for (const History::HistoryEntry &entry : entries) {
            QAction *action
                = m_menuMostVisited->addAction(IconProvider::iconForUrl(entry.url, false),
                    PlainText::menuText(shortTitle(entry.title)), this,
                    &HistoryMenu::historyEntryActivated);
            action->setData(entry.url);
        }
    }
    // Covers both a missing application and a history without visits.
    if (m_menuMostVisited->isEmpty())
        m_menuMostVisited->addAction(tr("Empty"))->setEnabled(false);
}

void HistoryMenu::aboutToShowClosedTabs()
{
    m_menuClosedTabs->clear();
    if (!m_tabWidget)
        return;

    // The lambdas below hold a plain pointer. The tab widget is also the context of their
    // connections, so these end when it is destroyed.
    TabWidget *tabWidget = m_tabWidget;
    int number = 0;
    const auto closedTabs = tabWidget->closedTabsManager()->allClosedTabs();
    for (const ClosedTabsManager::Tab &closed : closedTabs) {
        QAction *action = m_menuClosedTabs->addAction(
            closed.icon, PlainText::menuText(shortTitle(closed.title)));
        // Numbers the tabs from 0 in the order of the list. The action itself is passed on when
        // triggered, so the number travels with it.
        action->setData(number++);
        connect(action, &QAction::triggered, tabWidget,
            [tabWidget, action] { tabWidget->restoreClosedTab(action); });
    }

    if (closedTabs.isEmpty()) {
        m_menuClosedTabs->addAction(tr("Empty"))->setEnabled(false);
    } else {
        m_menuClosedTabs->addSeparator();
        m_menuClosedTabs->addAction(
            tr("Restore All Closed Tabs"), tabWidget, &TabWidget::restoreAllClosedTabs);
        m_menuClosedTabs->addAction(tr("Clear list"), tabWidget, &TabWidget::clearClosedTabsList);
    }
}

void HistoryMenu::historyEntryActivated()
{
    // Serves the latest visits and the most visited pages alike, so the address has to come from
    // the action that sent the signal.
    if (auto *action = qobject_cast<QAction *>(sender()))
        openUrl(action->data().toUrl());
}

void HistoryMenu::openUrl(const QUrl &url)
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab(-1))
        tab->load(LoadRequest(url));
}

} // namespace Kv
