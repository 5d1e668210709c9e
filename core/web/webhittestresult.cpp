/*
 * Finds out what lies under a point by running a script in the page and copying its answer into a
 * plain value. The point is first converted to viewport coordinates, and the script starts at the
 * element there and climbs its parents, so a point on bold text inside a link still finds the
 * link. The constructor waits for the answer while the static request takes it in a callback; both
 * end in the same filling step. Data from the engine's context menu can then overwrite part of the
 * result.
 */
#include "web/webhittestresult.h"

#include "web/webpage.h"

#include <QPointer>
#include <QWebEngineContextMenuData>
#include <QWebEngineScript>

namespace Kv {

namespace {

// %1 and %2: the point in page coordinates.
const char hitTestScript[] = R"JS((function() {
    var e = document.elementFromPoint(%1, %2);
    if (!e)
        return;
    function isMediaElement(e) {
        return e.tagName == 'AUDIO' || e.tagName == 'VIDEO';
    }
    function isEditableElement(e) {
        if (e.isContentEditable)
            return true;
        if (e.tagName == 'INPUT' || e.tagName == 'TEXTAREA')
            return e.getAttribute('readonly') != 'readonly';
        return false;
    }
    function isSelected(e) {
        var selection = window.getSelection();
        if (selection.type != 'Range')
            return false;
        return window.getSelection().containsNode(e, true);
    }
    var res = {
        baseUrl: document.baseURI,
        alternateText: e.getAttribute('alt'),
        boundingRect: '',
        imageUrl: '',
        contentEditable: isEditableElement(e),
        contentSelected: isSelected(e),
        linkTitle: '',
        linkUrl: '',
        mediaUrl: '',
        tagName: e.tagName.toLowerCase()
    };
    var r = e.getBoundingClientRect();
    res.boundingRect = [r.top, r.left, r.width, r.height];
    if (e.tagName == 'IMG')
        res.imageUrl = e.getAttribute('src');
    if (e.tagName == 'A') {
        res.linkTitle = e.text;
        res.linkUrl = e.getAttribute('href');
    }
    while (e) {
        if (res.linkTitle == '' && e.tagName == 'A')
            res.linkTitle = e.text;
        if (res.linkUrl == '' && e.tagName == 'A')
            res.linkUrl = e.getAttribute('href');
        if (res.mediaUrl == '' && isMediaElement(e)) {
            res.mediaUrl = e.currentSrc;
            res.mediaPaused = e.paused;
            res.mediaMuted = e.muted;
        }
        e = e.parentElement;
    }
    return res;
})())JS";

} // namespace

WebHitTestResult::WebHitTestResult(const WebPage *page, const QPoint &pos)
    : m_pos(pos)
    , m_viewportPos(page ? page->mapToViewport(QPointF(pos)) : QPointF(pos))
{
    // With no page, nothing is run or awaited: the result stays null and its viewport point equals
    // the given one.
    if (!page)
        return;
    // Copied before the wait, because the page may be deleted during it; after the script call
    // only this copy and the result itself are used.
    const QUrl pageUrl = page->url();
    // The page's script call is not const, though it changes nothing here.
    const QVariantMap map
        = const_cast<WebPage *>(page)
              ->executeJavaScript(script(m_viewportPos), QWebEngineScript::ApplicationWorld, 500)
              .toMap();
    populate(pageUrl, map);
}

void WebHitTestResult::request(
    WebPage *page, const QPoint &pos, std::function<void(const WebHitTestResult &)> answer)
{
    // A null page makes the constructor skip its blocking script, leaving an empty result that
    // carries only the position.
    WebHitTestResult result(nullptr, pos);
    result.m_viewportPos = page->mapToViewport(QPointF(pos));
    // Taken when the question is asked, so relative addresses are not resolved against a page
    // navigated to later.
    const QUrl pageUrl = page->url();
    // The engine hands pending answers back empty from the page's destructor,
    // when the page, and maybe whoever asked, is half gone.
    QPointer<QObject> pageAlive = page->lifetimeGuard();
    page->runJavaScript(script(result.m_viewportPos), QWebEngineScript::ApplicationWorld,
        [result, pageUrl, pageAlive, answer = std::move(answer)](const QVariant &value) mutable {
            if (!pageAlive)
                return;
            result.populate(pageUrl, value.toMap());
            answer(result);
        });
}

QString WebHitTestResult::script(const QPointF &viewportPos)
{
    // At a zoom factor of 1.5, the point (300, 150) has become (200, 100) and the script calls
    // elementFromPoint(200, 100).
    return QString::fromLatin1(hitTestScript).arg(viewportPos.x()).arg(viewportPos.y());
}

void WebHitTestResult::populate(const QUrl &pageUrl, const QVariantMap &map)
{
    // The map is empty when no element was found, the script failed or the wait ran out; the
    // result then stays null.
    if (map.isEmpty())
        return;
    m_isNull = false;
    m_baseUrl = map.value(QStringLiteral("baseUrl")).toUrl();
    m_alternateText = map.value(QStringLiteral("alternateText")).toString();
    m_imageUrl = map.value(QStringLiteral("imageUrl")).toUrl();
    m_isContentEditable = map.value(QStringLiteral("contentEditable")).toBool();
    m_isContentSelected = map.value(QStringLiteral("contentSelected")).toBool();
    m_linkTitle = map.value(QStringLiteral("linkTitle")).toString();
    m_linkUrl = map.value(QStringLiteral("linkUrl")).toUrl();
    m_mediaUrl = map.value(QStringLiteral("mediaUrl")).toUrl();
    // The script sets the paused and muted keys only when it met a media element; otherwise the
    // missing values read as false.
    m_mediaPaused = map.value(QStringLiteral("mediaPaused")).toBool();
    m_mediaMuted = map.value(QStringLiteral("mediaMuted")).toBool();
    m_tagName = map.value(QStringLiteral("tagName")).toString();

    // The script sends top, left, width, height, while QRect takes left first: [20, 10, 300, 40]
    // becomes QRect(10, 20, 300, 40).
    const QVariantList rect = map.value(QStringLiteral("boundingRect")).toList();
    if (rect.size() == 4)
        m_boundingRect
            = QRect(rect.at(1).toInt(), rect.at(0).toInt(), rect.at(2).toInt(), rect.at(3).toInt());

    // Resolving an empty address would yield the page's own address, making it seem that an image
    // was there; the checks below prevent the same for links and media.
    if (!m_imageUrl.isEmpty())
        m_imageUrl = pageUrl.resolved(m_imageUrl);
    // Needs the base address read above: with base path /a/b.html, the href c.html becomes
    // /a/c.html.
    if (!m_linkUrl.isEmpty())
        m_linkUrl = m_baseUrl.resolved(m_linkUrl);
    if (!m_mediaUrl.isEmpty())
        m_mediaUrl = pageUrl.resolved(m_mediaUrl);
}

void WebHitTestResult::updateWithContextMenuData(const QWebEngineContextMenuData &data)
{
    // Invalid menu data leaves the script's findings untouched.
    if (!data.isValid())
        return;
    // Link and editing state are replaced even when the engine reports them empty, but a null
    // result stays null.
    m_linkTitle = data.linkText();
    m_linkUrl = data.linkUrl();
    m_isContentEditable = data.isContentEditable();
    m_isContentSelected = !data.selectedText().isEmpty();

    // Only the address matching the media type is replaced; for other types both keep what the
    // script found.
    switch (data.mediaType()) {
    case QWebEngineContextMenuData::MediaTypeImage:
        m_imageUrl = data.mediaUrl();
        break;
    case QWebEngineContextMenuData::MediaTypeVideo:
    case QWebEngineContextMenuData::MediaTypeAudio:
        m_mediaUrl = data.mediaUrl();
        break;
    default:
        break;
    }
}

} // namespace Kv
