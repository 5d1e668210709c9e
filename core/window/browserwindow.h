#pragma once

#include "app/application.h"
#include "kelvracore_export.h"

#include <QMainWindow>
#include <QUrl>

namespace Kv {

class TabWidget;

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

    void setWindowTitle(const QString &title);

private:
    void postLaunch();

    Application::WindowType m_windowType;
    QUrl m_startUrl;
    QUrl m_homePage;
    TabWidget *m_tabWidget = nullptr;
};

} // namespace Kv
