#pragma once

#include "app/application.h"
#include "kelvracore_export.h"
#include "web/loadrequest.h"

#include <QColor>
#include <QHash>
#include <QTabWidget>
#include <QUrl>

namespace Kv {

class WebTab;

// One tab space of a browser window: a strip of tabs, each a WebTab.
class KELVRA_CORE_EXPORT TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr);

    // Opens the request in a new tab and returns the tab's index. SelectTab
    // makes it current; an empty URL without KeepEmptyUrl becomes the
    // new-tab URL; AppendAtEnd places the tab at the end of the strip.
    int addView(const LoadRequest &request, const Application::NewTabTypeFlags &type,
        bool selectLine = false, bool pinned = false);

    QUrl homeUrl() const { return m_homeUrl; }
    void setHomeUrl(const QString &url);
    QUrl newTabUrl() const { return m_newTabUrl.isEmpty() ? m_homeUrl : m_newTabUrl; }

    // The tab at an index; -1 means the current tab. Null for a page that is
    // not a web tab.
    WebTab *webTab(int index = -1) const;

    // Loads the URL in the current tab (a new tab when there is none).
    void loadInCurrentTab(const QUrl &url);

    // Closes the tab at an index (-1: the current tab).
    void closeTab(int index = -1);
    void moveTab(int from, int to);
    // Moves the tab to the boundary between pinned and normal tabs, on the
    // side its pinned state asks for; returns its new index.
    int pinUnPinTab(int index, const QString &title);

    // The strip's text of a tab: '&' shown as it is, the full title as tool
    // tip, and no text for pinned tabs.
    void setTabText(int index, const QString &text);
    void overrideTabTextColor(int index, const QColor &color);
    void restoreTabTextColor(int index);

Q_SIGNALS:
    void focusIn(Kv::TabWidget *tabWidget);
    void currentTitleChanged(const QString &title);

private:
    QUrl m_homeUrl;
    QUrl m_newTabUrl;
    QHash<QWidget *, QColor> m_originalTextColors;
};

} // namespace Kv
