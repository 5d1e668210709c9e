#include "window/tabwidget.h"

#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"

#include <QTabBar>

namespace Kv {

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("tabwidget"));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(true);
    Settings settings;
    m_newTabUrl = settings.value(QStringLiteral("Web-Settings/urlOnNewTab"), QUrl()).toUrl();

    connect(this, &QTabWidget::tabCloseRequested, this, &TabWidget::closeTab);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (WebTab *tab = webTab(index)) {
            tab->tabActivated();
            emit currentTitleChanged(tab->title());
        }
    });
}

void TabWidget::setHomeUrl(const QString &url)
{
    m_homeUrl = QUrl(url);
}

int TabWidget::addView(
    const LoadRequest &request, const Application::NewTabTypeFlags &type, bool, bool pinned)
{
    auto *tab = new WebTab(this);
    const int position = type.testFlag(Application::AppendAtEnd) || currentIndex() < 0
        ? count()
        : currentIndex() + 1;
    const int index = insertTab(position, tab, tr("New Tab"));
    tab->attach(this);
    if (pinned)
        tab->setPinned(true);

    connect(tab->webView(), &TabbedWebView::wantsCloseTab, this, &TabWidget::closeTab);
    connect(tab, &WebTab::iconChanged, this, [this, tab](const QIcon &icon) {
        const int i = indexOf(tab);
        if (i >= 0)
            setTabIcon(i, icon);
    });

    LoadRequest load = request;
    if (request.url().isEmpty() && !type.testFlag(Application::KeepEmptyUrl))
        load.setUrl(type == Application::NewTabTypeFlags(25) ? QUrl(QStringLiteral("about:blank"))
                                                             : newTabUrl());
    if (!load.url().isEmpty())
        tab->load(load);

    if (type.testFlag(Application::SelectTab))
        setCurrentIndex(index);
    return index;
}

WebTab *TabWidget::webTab(int index) const
{
    return qobject_cast<WebTab *>(index < 0 ? currentWidget() : widget(index));
}

void TabWidget::loadInCurrentTab(const QUrl &url)
{
    if (WebTab *tab = webTab()) {
        tab->load(LoadRequest(url));
        tab->webView()->setFocus();
    } else {
        addView(LoadRequest(url), Application::SelectTab);
    }
}

void TabWidget::closeTab(int index)
{
    QWidget *page = index < 0 ? currentWidget() : widget(index);
    if (!page)
        return;
    m_originalTextColors.remove(page);
    if (auto *tab = qobject_cast<WebTab *>(page))
        tab->detach();
    else
        removeTab(indexOf(page));
    page->deleteLater();
}

void TabWidget::moveTab(int from, int to)
{
    tabBar()->moveTab(from, to);
}

int TabWidget::pinUnPinTab(int index, const QString &title)
{
    int pinned = 0;
    for (int i = 0; i < count(); ++i) {
        if (i != index && webTab(i) && webTab(i)->isPinned())
            ++pinned;
    }
    if (pinned != index)
        tabBar()->moveTab(index, pinned);
    setTabText(pinned, title);
    return pinned;
}

void TabWidget::setTabText(int index, const QString &text)
{
    WebTab *tab = webTab(index);
    QTabWidget::setTabText(index,
        tab && tab->isPinned() ? QString()
                               : QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
    setTabToolTip(index, text);
}

void TabWidget::overrideTabTextColor(int index, const QColor &color)
{
    QWidget *page = widget(index);
    if (!page)
        return;
    if (!m_originalTextColors.contains(page))
        m_originalTextColors.insert(page, tabBar()->tabTextColor(index));
    tabBar()->setTabTextColor(index, color);
}

void TabWidget::restoreTabTextColor(int index)
{
    QWidget *page = widget(index);
    if (page && m_originalTextColors.contains(page))
        tabBar()->setTabTextColor(index, m_originalTextColors.take(page));
}

} // namespace Kv
