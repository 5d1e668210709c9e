#pragma once

#include "app/application.h"
#include "kelvracore_export.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

class QImage;

namespace Kv {

class TabWidget;
class WebPage;

// A top-level browser window. It deletes itself when closed, so its
// destroyed() signal marks its end.
class KELVRA_CORE_EXPORT BrowserWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit BrowserWindow(Application::WindowType type, const QUrl &startUrl = QUrl());

    Application::WindowType windowType() const { return m_windowType; }
    QUrl homePageUrl() const { return m_homePage; }

    // The window's current tab space.
    TabWidget *tabWidget() const { return m_tabWidget; }

    void loadSettings();

    // Loads the URL in the current tab and gives it the focus.
    void loadUrl(const QUrl &url);

    // Sets the title as given (an empty one shows the program's name).
    void setWindowTitle(const QString &title);

    // The background image and its blurred copy; none yet.
    QImage *background() const { return nullptr; }
    QImage *processedBackground() const { return nullptr; }
    void enterHtmlFullScreen() {}
    // A page a web page opened as a new window; the first tab shows it.
    void setStartPage(WebPage *page);

private:
    void postLaunch();

    Application::WindowType m_windowType;
    QUrl m_startUrl;
    QUrl m_homePage;
    TabWidget *m_tabWidget = nullptr;
    QPointer<WebPage> m_startPage;
};

} // namespace Kv
