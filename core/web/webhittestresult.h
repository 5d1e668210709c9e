#pragma once

#include "kelvracore_export.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QWebEngineContextMenuData;

namespace Kv {

class WebPage;

// What lies under a point of a page: the element's tag, the link, image or
// media there with their addresses, whether it is editable or selected, its
// bounding box and the document's base address. The engine has no
// synchronous hit test, so the page answers a script in the application
// world; when a context menu is built, the engine's menu data refine it.
//
// Only the page makes results (WebPage::hitTestContent); they are plain
// values, also handed to plugins with the page's context menu.
class KELVRA_CORE_EXPORT WebHitTestResult
{
public:
    // Runs the hit-test script and waits at most 500 ms for its answer. The
    // wait runs a nested event loop: the page may be gone afterwards.
    WebHitTestResult(const WebPage *page, const QPoint &pos);

    // Asks the page without waiting: `answer` gets the result once the page
    // has replied (a null one when the script failed). When the page goes
    // first, or its document goes with the question, no answer comes: a
    // caller keeps its own limit.
    static void request(
        WebPage *page, const QPoint &pos, std::function<void(const WebHitTestResult &)> answer);

    void updateWithContextMenuData(const QWebEngineContextMenuData &data);

    QUrl baseUrl() const { return m_baseUrl; }
    QString alternateText() const { return m_alternateText; }
    QRect boundingRect() const { return m_boundingRect; }
    QUrl imageUrl() const { return m_imageUrl; }
    bool isContentEditable() const { return m_isContentEditable; }
    bool isContentSelected() const { return m_isContentSelected; }
    bool isNull() const { return m_isNull; }
    QString linkTitle() const { return m_linkTitle; }
    QUrl linkUrl() const { return m_linkUrl; }
    QUrl mediaUrl() const { return m_mediaUrl; }
    bool mediaPaused() const { return m_mediaPaused; }
    bool mediaMuted() const { return m_mediaMuted; }
    QPoint pos() const { return m_pos; }
    QPointF viewportPos() const { return m_viewportPos; }
    QString tagName() const { return m_tagName; }

    // Fills the result from the script's answer; addresses are resolved
    // against the base address (links) or the page address (images, media).
    void populate(const QUrl &pageUrl, const QVariantMap &map);

private:
    // The script for a point in page coordinates.
    static QString script(const QPointF &viewportPos);

    bool m_isNull = true;
    QUrl m_baseUrl;
    QString m_alternateText;
    QRect m_boundingRect;
    QUrl m_imageUrl;
    bool m_isContentEditable = false;
    bool m_isContentSelected = false;
    QString m_linkTitle;
    QUrl m_linkUrl;
    QUrl m_mediaUrl;
    bool m_mediaPaused = false;
    bool m_mediaMuted = false;
    QPoint m_pos;
    QPointF m_viewportPos;
    QString m_tagName;
};

} // namespace Kv
