#include "bookmarks/htmlimporter.h"

#include "bookmarks/bookmarkitem.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVector>
#include <climits>

namespace Kv {

HtmlImporter::HtmlImporter(QObject *parent)
    : BookmarksImporter(parent)
{
}

QString HtmlImporter::description() const
{
    return tr("You can import bookmarks from any browser that supports HTML exporting. This file "
              "has usually these suffixes");
}

QString HtmlImporter::standardPath() const
{
    return QStringLiteral(".htm, .html");
}

QString HtmlImporter::getPath(QWidget *parent)
{
    m_path = QFileDialog::getOpenFileName(parent, tr("Choose file..."), QDir::homePath(),
        tr("HTML Bookmarks") + QLatin1String(" (*.htm *.html)"));
    return m_path;
}

namespace {

Q_LOGGING_CATEGORY(lcHtmlImport, "kelvra.bookmarks.import")

// The HTML named character references, from the table shipped with the
// browser: name (without "&" and ";") to the text it stands for. Read once,
// on first use, from whichever thread gets there first.
const QHash<QString, QString> &namedReferences()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> result;
        QFile file(QStringLiteral(":/data/htmlentities.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcHtmlImport) << "Cannot read the HTML character reference table";
            return result;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const int tab = line.indexOf('\t');
            if (tab <= 0)
                continue;
            QString text;
            for (const QByteArray &point : line.mid(tab + 1).split(' ')) {
                bool ok = false;
                const char32_t code = point.toUInt(&ok, 16);
                if (ok)
                    text += QString::fromUcs4(&code, 1);
            }
            result.insert(QString::fromLatin1(line.left(tab)), text);
        }
        return result;
    }();
    return table;
}

// The longest name in the table, "CounterClockwiseContourIntegral", and the
// longest numeric form, "#x10FFFF" with leading zeros, fit in this.
constexpr int MaxReferenceLength = 40;

} // namespace

QString HtmlImporter::decodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;

    const QHash<QString, QString> &named = namedReferences();
    QString result;
    result.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // References are short: the ";" is looked for only that far, so that
        // a long run of "&" without one reads in linear time. A lone "&" stays
        // as it is.
        int end = -1;
        if (c == QLatin1Char('&')) {
            const int last = qMin(text.size() - 1, i + MaxReferenceLength);
            for (int j = i + 1; j <= last && end < 0; ++j) {
                if (text.at(j) == QLatin1Char(';'))
                    end = j;
            }
        }
        if (end < 0) {
            result += c;
            ++i;
            continue;
        }
        const QStringRef name = text.midRef(i + 1, end - i - 1);
        bool decoded = false;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            uint code = 0;
            if (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
                code = name.mid(2).toUInt(&ok, 16);
            else
                code = name.mid(1).toUInt(&ok, 10);
            // Only characters a string may hold: no NUL, no lone surrogate.
            if (ok && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)) {
                const char32_t ucs4 = code;
                result += QString::fromUcs4(&ucs4, 1);
                decoded = true;
            }
        } else {
            const auto found = named.constFind(name.toString());
            if (found != named.constEnd()) {
                result += found.value();
                decoded = true;
            }
        }
        if (decoded) {
            i = end + 1;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

BookmarkItem *HtmlImporter::parse(const QByteArray &bytes, QString *error)
{
    error->clear();
    QString text = QString::fromUtf8(bytes);

    // Other browsers write the tags in upper case, this browser's export too;
    // the markers below are searched in lower case.
    static const char *const spellings[][2] = {
        { "<DL", "<dl" }, { "</DL", "</dl" }, { "<DT", "<dt" }, { "</DT", "</dt" },
        { "<P", "<p" }, { "</P", "</p" }, { "<A", "<a" }, { "</A", "</a" },
        { "HREF=", "href=" }, { "<H3", "<h3" }, { "</H3", "</h3" },
    };
    for (const auto &spelling : spellings)
        text.replace(QLatin1String(spelling[0]), QLatin1String(spelling[1]));

    const int lastClose = text.lastIndexOf(QLatin1String("</dl><p>"));
    if (lastClose >= 0)
        text.truncate(lastClose);

    static const QLatin1String folderStart("<dt><h3");
    static const QLatin1String folderEnd("</dl><p>");
    static const QLatin1String link("<dt><a");
    static const QRegularExpression folderExpression(QStringLiteral("<dt><h3(.*?)>(.*?)</h3>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression linkExpression(QStringLiteral("<dt><a(.*?)>(.*?)</a>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression hrefExpression(QStringLiteral("href=\"(.*?)\""),
        QRegularExpression::DotMatchesEverythingOption);

    auto *root = new BookmarkItem(BookmarkItem::Folder);
    root->setTitle(QStringLiteral("HTML Import"));
    QVector<BookmarkItem *> folders;
    auto currentFolder = [&]() { return folders.isEmpty() ? root : folders.constLast(); };

    // Searches run from an offset instead of on a copy of the rest, so that a
    // large file reads in one pass.
    int start = text.indexOf(QLatin1String("<dl><p>"));
    int nextFolder = -1;
    int nextEnd = -1;
    int nextLink = -1;
    auto refresh = [&](int &position, QLatin1String marker) {
        if (position != INT_MAX && position < start)
            position = text.indexOf(marker, start);
        if (position < 0)
            position = INT_MAX;
    };
    while (start >= 0) {
        refresh(nextFolder, folderStart);
        refresh(nextEnd, folderEnd);
        refresh(nextLink, link);
        const int nearest = qMin(nextFolder, qMin(nextEnd, nextLink));
        if (nearest == INT_MAX)
            break;

        if (nearest == nextEnd) {
            if (!folders.isEmpty())
                folders.removeLast();
            start = nextEnd + folderEnd.size();
            continue;
        }

        const bool isFolder = nearest == nextFolder;
        const QRegularExpressionMatch match
            = (isFolder ? folderExpression : linkExpression)
                  .match(text, nearest, QRegularExpression::NormalMatch,
                      // The text came from fromUtf8(), so it is valid UTF-16:
                      // checking it again at each match would read the whole
                      // file once per bookmark.
                      QRegularExpression::AnchoredMatchOption
                          | QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.hasMatch()) {
            // A tag that is never closed: the file is cut short or damaged,
            // and what was read so far may be missing its later part.
            delete root;
            *error = tr("The file is damaged: a bookmark entry is not closed.");
            return nullptr;
        }
        start = nearest + match.capturedLength(0);

        if (isFolder) {
            auto *folder = new BookmarkItem(BookmarkItem::Folder, currentFolder());
            folder->setTitle(decodeEntities(match.captured(2).trimmed()));
            // Past the depth limit the folder still holds its bookmarks, but
            // what it opens goes into it rather than deeper.
            if (folders.size() < MaxDepth)
                folders.append(folder);
            else
                folders.append(folders.constLast());
            continue;
        }

        const QRegularExpressionMatch href = hrefExpression.match(match.captured(1));
        const QString address = decodeEntities(href.captured(1).trimmed());
        const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode);
        if (address.isEmpty() || url.scheme() == QLatin1String("place")
            || url.scheme() == QLatin1String("about")) {
            continue;
        }
        const QString title = decodeEntities(match.captured(2).trimmed());
        auto *item = new BookmarkItem(BookmarkItem::Url, currentFolder());
        item->setUrl(url);
        item->setTitle(title.isEmpty() ? url.toString() : title);
    }
    return root;
}

} // namespace Kv
