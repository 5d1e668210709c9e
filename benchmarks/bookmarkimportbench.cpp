// kelvra-bookmarkimport-bench: measures the bookmark import readers on large
// files, to show how their time grows with the file.
//
//   kelvra-bookmarkimport-bench [--sizes 10000,20000,40000,100000] [--runs R]
//
// For each size N builds one tree of N links in N/50 folders (one in five
// nested in the folder made before it), writes it as a Netscape bookmark HTML
// file with the browser's own export and as a Chrome bookmark file, then
// reads each R times (default 3) with the importers' readers. Prints the
// median time of each reader, the HTML reader's time as a multiple of the
// Chrome reader's (the anchor: a reader known to be linear), and how much
// the HTML reader's time grew against the size before (linear is about the
// growth of the size).
//
// Then, for each size of --runs-of (default 20000,40000,80000), a file of one
// link whose text is that many "&" with no ";" after them, as some other
// browsers write titles unescaped: the HTML reader's median and its growth.

#include "bookmarks/bookmarkitem.h"
#include "bookmarks/chromeimporter.h"
#include "bookmarks/htmlexporter.h"
#include "bookmarks/htmlimporter.h"

#include "benchstats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>
#include <vector>

using Kv::BookmarkItem;

namespace {

std::unique_ptr<BookmarkItem> makeTree(int links)
{
    auto root = std::make_unique<BookmarkItem>(BookmarkItem::Root);
    auto *bar = new BookmarkItem(BookmarkItem::Folder, root.get());
    bar->setTitle(QStringLiteral("Bookmarks bar"));
    std::vector<BookmarkItem *> folders;
    const int folderCount = qMax(1, links / 50);
    for (int i = 0; i < folderCount; ++i) {
        BookmarkItem *parent = i % 5 == 4 ? folders.back() : bar;
        auto *folder = new BookmarkItem(BookmarkItem::Folder, parent);
        folder->setTitle(QStringLiteral("Folder %1 &amp; friends").arg(i));
        folders.push_back(folder);
    }
    for (int i = 0; i < links; ++i) {
        auto *link = new BookmarkItem(BookmarkItem::Url, folders[size_t(i) % folders.size()]);
        link->setTitle(QStringLiteral("Page number %1 of a site with a longish title").arg(i));
        link->setUrl(QUrl(QStringLiteral("https://site%1.example.org/path/to/page?id=%2&lang=en")
                              .arg(i % 997)
                              .arg(i)));
    }
    return root;
}

// A file of one link whose text is `length` bare "&", framed as the export
// writes it.
QByteArray ampersandFile(int length)
{
    BookmarkItem root(BookmarkItem::Root);
    auto *link = new BookmarkItem(BookmarkItem::Url, &root);
    link->setTitle(QStringLiteral("x"));
    link->setUrl(QUrl(QStringLiteral("https://example.org/")));
    QByteArray html = Kv::HtmlExporter::toHtml(&root);
    html.replace(">x</A>", ">" + QByteArray(length, '&') + "</A>");
    return html;
}

QJsonObject chromeNode(const BookmarkItem *item)
{
    QJsonObject node;
    node.insert(QStringLiteral("name"), item->title());
    if (item->isUrl()) {
        node.insert(QStringLiteral("type"), QStringLiteral("url"));
        node.insert(QStringLiteral("url"), item->urlString());
        return node;
    }
    node.insert(QStringLiteral("type"), QStringLiteral("folder"));
    QJsonArray children;
    for (const BookmarkItem *child : item->children())
        children.append(chromeNode(child));
    node.insert(QStringLiteral("children"), children);
    return node;
}

QByteArray chromeFile(const BookmarkItem *root)
{
    QJsonObject roots;
    roots.insert(QStringLiteral("bookmark_bar"), chromeNode(root->children().constFirst()));
    QJsonObject top;
    top.insert(QStringLiteral("roots"), roots);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

template<typename Read>
double medianMs(int runs, Read read)
{
    std::vector<qint64> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        read();
        times.push_back(timer.nsecsElapsed());
    }
    return TimesSummary(times).median;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption sizesOption(QStringLiteral("sizes"),
        QStringLiteral("Links per file, comma-separated."), QStringLiteral("LIST"),
        QStringLiteral("10000,20000,40000,100000"));
    const QCommandLineOption runsOption(
        QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("R"), QStringLiteral("3"));
    const QCommandLineOption runsOfOption(QStringLiteral("runs-of"),
        QStringLiteral("Lengths of the runs of \"&\" in a link text, comma-separated."),
        QStringLiteral("LIST"), QStringLiteral("20000,40000,80000"));
    parser.addOptions({ sizesOption, runsOption, runsOfOption });
    parser.process(app);
    const int runs = qMax(1, parser.value(runsOption).toInt());

    std::printf("%8s %9s %12s %12s %12s %10s\n", "links", "html MB", "html ms", "chrome ms",
        "html/chrome", "growth");
    double lastMs = 0;
    int lastSize = 0;
    for (const QString &value : parser.value(sizesOption).split(QLatin1Char(','))) {
        const int size = value.toInt();
        if (size <= 0)
            continue;
        const std::unique_ptr<BookmarkItem> tree = makeTree(size);
        const QByteArray html = Kv::HtmlExporter::toHtml(tree.get());
        const QByteArray chrome = chromeFile(tree.get());

        QString error;
        const double htmlMs = medianMs(runs, [&] {
            std::unique_ptr<BookmarkItem> folder(Kv::HtmlImporter::parse(html, &error));
        });
        const double chromeMs = medianMs(runs, [&] {
            std::unique_ptr<BookmarkItem> folder(Kv::ChromeImporter::parse(chrome, &error));
        });
        const double growth = lastMs > 0 ? htmlMs / lastMs : 0;
        std::printf("%8d %9.1f %12.1f %12.1f %12.2f %10s\n", size, html.size() / 1e6, htmlMs,
            chromeMs, chromeMs > 0 ? htmlMs / chromeMs : 0.0,
            lastSize ? qPrintable(QStringLiteral("%1x/%2x")
                                      .arg(growth, 0, 'f', 1)
                                      .arg(double(size) / lastSize, 0, 'f', 1))
                     : "");
        lastMs = htmlMs;
        lastSize = size;
    }

    std::printf("\n%8s %12s %10s\n", "& run", "html ms", "growth");
    lastMs = 0;
    lastSize = 0;
    for (const QString &value : parser.value(runsOfOption).split(QLatin1Char(','))) {
        const int length = value.toInt();
        if (length <= 0)
            continue;
        const QByteArray html = ampersandFile(length);
        QString error;
        const double htmlMs = medianMs(runs,
            [&] { std::unique_ptr<BookmarkItem> folder(Kv::HtmlImporter::parse(html, &error)); });
        const double growth = lastMs > 0 ? htmlMs / lastMs : 0;
        std::printf("%8d %12.2f %10s\n", length, htmlMs,
            lastSize ? qPrintable(QStringLiteral("%1x/%2x")
                                      .arg(growth, 0, 'f', 1)
                                      .arg(double(length) / lastSize, 0, 'f', 1))
                     : "");
        lastMs = htmlMs;
        lastSize = length;
    }
    return 0;
}
