#include "window/browserwindow.h"

#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/tabwidget.h"

#include <QTimer>

namespace Kv {

BrowserWindow::BrowserWindow(Application::WindowType type, const QUrl &startUrl)
    : QMainWindow(nullptr)
    , m_windowType(type)
    , m_startUrl(startUrl)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("mainwindow"));
    Application *app = Application::instance();
    setProperty("private", app && app->privateBrowsing());
    setWindowTitle(QString());
    resize(1024, 768);

    m_tabWidget = new TabWidget(this);
    setCentralWidget(m_tabWidget);
    connect(m_tabWidget, &TabWidget::currentTitleChanged, this,
            [this](const QString &title) { setWindowTitle(tr("%1 - Kelvra").arg(title)); });

    loadSettings();
    QTimer::singleShot(10, this, &BrowserWindow::postLaunch);
}

void BrowserWindow::loadSettings()
{
    Settings settings;
    m_homePage = settings.value(QStringLiteral("Web-Settings/homePage"), QStringLiteral("about:blank")).toUrl();
    m_tabWidget->setHomeUrl(m_homePage.toString());
}

void BrowserWindow::postLaunch()
{
    if (m_windowType == Application::RestoredWindow)
        return;

    if (m_startPage) {
        const int index = m_tabWidget->addView(LoadRequest(), Application::SelectTab | Application::KeepEmptyUrl
                                                                  | Application::AppendAtEnd);
        if (WebTab *tab = m_tabWidget->webTab(index))
            tab->webView()->setPage(m_startPage);
        return;
    }

    QUrl url = m_startUrl;
    if (url.isEmpty()) {
        Application *app = Application::instance();
        const int choice = app && app->isStartingAfterCrash() ? app->afterCrashLaunch()
                                                              : (app ? app->afterLaunch() : int(Application::OpenHomePage));
        url = choice == Application::OpenBlankPage ? QUrl(QStringLiteral("about:blank")) : m_homePage;
    }
    m_tabWidget->addView(LoadRequest(url), Application::SelectTab | Application::AppendAtEnd);
}

void BrowserWindow::loadUrl(const QUrl &url)
{
    m_tabWidget->loadInCurrentTab(url);
}

void BrowserWindow::setWindowTitle(const QString &title)
{
    QMainWindow::setWindowTitle(title.isEmpty() ? QStringLiteral("Kelvra") : title);
}

void BrowserWindow::setStartPage(WebPage *page)
{
    // The window holds the page until its first tab's view takes it.
    m_startPage = page;
    if (page)
        page->setParent(this);
}

} // namespace Kv
