#pragma once

#include "app/application.h"
#include "kelvracore_export.h"
#include "web/loadrequest.h"

#include <QTabWidget>
#include <QUrl>

class QWebEngineView;

namespace Kv {

// One tab space of a browser window: a strip of tabs, each showing one page.
class KELVRA_CORE_EXPORT TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);

    // Opens the request in a new tab and returns the tab's index. SelectTab
    // makes it current; an empty URL without KeepEmptyUrl becomes the
    // new-tab URL; AppendAtEnd places the tab at the end of the strip.
    int addView(const LoadRequest &request, const Application::NewTabTypeFlags &type, bool selectLine = false,
                bool pinned = false);

    QUrl homeUrl() const { return m_homeUrl; }
    void setHomeUrl(const QString &url);

    // The view of the tab at an index; -1 means the current tab.
    QWebEngineView *view(int index = -1) const;

    // Loads the URL in the current tab (a new tab when there is none).
    void loadInCurrentTab(const QUrl &url);

    void closeTab(int index);

Q_SIGNALS:
    void currentTitleChanged(const QString &title);

private:
    void updateTitle(QWebEngineView *view, const QString &title);

    QUrl m_homeUrl;
};

} // namespace Kv
