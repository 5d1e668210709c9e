// The record of one tab (WebTab::SavedTab) and its stream form. The stream
// form is part of the session, session-backup and window-template files.
#include "web/webtab.h"

#include "app/application.h"
#include "utils/recordstream.h"
#include "web/webview.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcSavedTab, "kelvra.web.savedtab")

namespace Kv {

namespace {

const qint32 savedTabVersion = 2;

const char homePage[] = QT_TRANSLATE_NOOP("Kv::WebTab", "Home Page");
const char newTab[] = QT_TRANSLATE_NOOP("Kv::WebTab", "New Tab");
const char emptyPage[] = QT_TRANSLATE_NOOP("Kv::WebTab", "Empty page");

// A blank page's title in each shipped language. Records written while the
// title was kept as shown hold one of these, whichever language the
// interface has now.
const QStringList &translatedEmptyPageTitles()
{
    static const QStringList titles = [] {
        QStringList found;
        const QDir folder(QStringLiteral(":data/locale"));
        const QStringList catalogues
            = folder.entryList({ QStringLiteral("*.qm") }, QDir::Files, QDir::Name);
        for (const QString &name : catalogues) {
            QTranslator catalogue;
            if (!catalogue.load(folder.filePath(name)))
                continue;
            const QString title = catalogue.translate("Kv::WebTab", emptyPage);
            if (!title.isEmpty() && !found.contains(title))
                found.append(title);
        }
        return found;
    }();
    return titles;
}

} // namespace

WebTab::SavedTab::SavedTab()
    : zoomLevel(WebView::defaultZoomLevel())
{
}

WebTab::SavedTab::SavedTab(WebTab *tab)
    : title(tab->title())
    , url(tab->url())
    , icon(tab->icon(false))
    , history(tab->historyData())
    , isPinned(tab->isPinned())
    , zoomLevel(tab->zoomLevel())
    , parentTab(tab->parentTab() ? tab->parentTab()->tabIndex() : -1)
    , sessionData(tab->sessionData())
{
    const QVector<WebTab *> children = tab->childTabs();
    for (WebTab *child : children)
        childTabs.append(child->tabIndex());
}

bool WebTab::SavedTab::isValide() const
{
    return !url.isEmpty() || !history.isEmpty();
}

QString WebTab::SavedTab::homePageTitle()
{
    return QString::fromLatin1(homePage);
}

QString WebTab::SavedTab::newTabTitle()
{
    return QString::fromLatin1(newTab);
}

QString WebTab::SavedTab::emptyPageTitle()
{
    return QString::fromLatin1(emptyPage);
}

QString WebTab::SavedTab::shownTitle(const QString &title)
{
    for (const char *own : { homePage, newTab, emptyPage }) {
        if (title == QLatin1String(own))
            return WebTab::tr(own);
    }
    return title;
}

QString WebTab::SavedTab::storedTitle(const QString &shown)
{
    for (const char *own : { homePage, newTab, emptyPage }) {
        if (shown == WebTab::tr(own))
            return QString::fromLatin1(own);
    }
    return shown;
}

void WebTab::SavedTab::clear()
{
    title.clear();
    url.clear();
    icon = QIcon();
    history.clear();
    isPinned = false;
    zoomLevel = WebView::defaultZoomLevel();
    parentTab = -1;
    childTabs.clear();
    sessionData.clear();
}

QDataStream &operator<<(QDataStream &stream, const WebTab::SavedTab &tab)
{
    stream << savedTabVersion << tab.title << tab.url << tab.history << tab.isPinned
           << qint32(tab.zoomLevel) << qint32(tab.parentTab) << tab.childTabs;
    return writeStoredValues(stream, tab.sessionData);
}

QDataStream &operator>>(QDataStream &stream, WebTab::SavedTab &tab)
{
    qint32 version = 0;
    stream >> version;
    if (version <= 0)
        return stream;

    // Read into a copy: fields a version-1 record lacks keep their values, and
    // a damaged record does not leave half of itself behind.
    WebTab::SavedTab read = tab;
    qint32 zoomLevel = 0;
    stream >> read.title >> read.url >> read.history >> read.isPinned >> zoomLevel;
    read.zoomLevel = WebView::boundedZoomLevel(zoomLevel);

    if (version >= 2) {
        qint32 parentTab = -1;
        quint32 count = 0;
        stream >> parentTab >> count;
        read.parentTab = parentTab;

        // A count the stream cannot hold marks a damaged record; it is not
        // taken as a size to make room for.
        read.childTabs.clear();
        if (qint64(count) * 4 > bytesLeft(stream))
            stream.setStatus(QDataStream::ReadCorruptData);
        for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
            qint32 child = -1;
            stream >> child;
            if (stream.status() == QDataStream::Ok)
                read.childTabs.append(child);
        }

        read.sessionData.clear();
        if (stream.status() == QDataStream::Ok)
            readStoredValues(stream, read.sessionData);
    }

    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcSavedTab) << "A saved tab record is damaged; the tab is left out";
        tab.clear();
        return stream;
    }

    if (read.title != QLatin1String(emptyPage) && translatedEmptyPageTitles().contains(read.title))
        read.title = QString::fromLatin1(emptyPage);
    read.icon = Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"));
    tab = read;
    return stream;
}

} // namespace Kv
