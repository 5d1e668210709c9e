// kelvra-bookmarks-bench: measures loading a large bookmarks.json and
// building the Bookmarks menu and the bookmarks bar from it.
//
//   kelvra-bookmarks-bench [--entries N] [--folders F] [--runs R] [--keep FILE]
//
// Writes a bookmarks.json of N links (default 50000) in F folders (default
// 2000, some nested) with the store's own writer, then R times (default 10):
// parses it (the file reader alone), constructs the store over it (read-only,
// as a private process would), builds the menu's tree part the way the
// Bookmarks menu does and the bar's buttons the way the bookmarks bar does.
// Prints the median and the slowest time of each step. --keep also writes the
// generated file to FILE (a seed for the reader's fuzz target, for example).

#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksjson.h"
#include "bookmarks/bookmarksmenuitems.h"
#include "bookmarks/bookmarkstoolbarbutton.h"

#include "benchstats.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <vector>

using Kv::BookmarkItem;

namespace {

// Folders spread over the three fixed folders (most in the menu folder), one
// in five nested in the folder made before it; links spread over the folders.
QByteArray makeFile(int entries, int folders)
{
    BookmarkItem toolbar(BookmarkItem::Folder), menu(BookmarkItem::Folder),
        unsorted(BookmarkItem::Folder);
    std::vector<BookmarkItem *> all;
    all.reserve(folders);
    for (int i = 0; i < folders; ++i) {
        BookmarkItem *parent = &menu;
        if (i % 20 == 0)
            parent = &toolbar;
        else if (i % 10 == 0)
            parent = &unsorted;
        else if (i % 5 == 0 && !all.empty())
            parent = all.back();
        auto *folder = new BookmarkItem(BookmarkItem::Folder, parent);
        folder->setTitle(QStringLiteral("Folder %1").arg(i));
        folder->setDescription(QStringLiteral("A folder of the benchmark"));
        all.push_back(folder);
    }
    for (int i = 0; i < entries; ++i) {
        BookmarkItem *parent = all.empty() ? &menu : all[size_t(i) % all.size()];
        if (i % 50 == 0)
            parent = &toolbar;
        auto *link = new BookmarkItem(BookmarkItem::Url, parent);
        link->setTitle(QStringLiteral("Page number %1 of a site with a longish title").arg(i));
        link->setUrl(QUrl(QStringLiteral("https://site%1.example.org/path/to/page?id=%2")
                              .arg(i % 997)
                              .arg(i)));
        link->setVisitCount(i % 13);
    }
    return Kv::BookmarksJson::write(&toolbar, &menu, &unsorted);
}

// The processor time this thread used, in ns: on a busy machine the wall
// clock also counts the time the thread waited for a processor.
qint64 threadCpuNs()
{
    timespec time;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) != 0)
        return 0;
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

struct Times
{
    std::vector<qint64> wall;
    std::vector<qint64> cpu;
    QElapsedTimer timer;
    qint64 cpuStart = 0;
    void start()
    {
        cpuStart = threadCpuNs();
        timer.start();
    }
    void stop()
    {
        wall.push_back(timer.nsecsElapsed());
        cpu.push_back(threadCpuNs() - cpuStart);
    }
    void print(const char *name) const
    {
        const TimesSummary wallSummary(wall);
        std::printf("%-22s wall median %8.2f ms, slowest %8.2f ms;  cpu median %8.2f ms\n", name,
            wallSummary.median, wallSummary.max, TimesSummary(cpu).median);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Menus and buttons need a GUI, not a screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption entriesOption(QStringLiteral("entries"), QStringLiteral("Links."),
                                           QStringLiteral("N"), QStringLiteral("50000"));
    const QCommandLineOption foldersOption(QStringLiteral("folders"), QStringLiteral("Folders."),
                                           QStringLiteral("F"), QStringLiteral("2000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs."),
                                        QStringLiteral("R"), QStringLiteral("10"));
    const QCommandLineOption keepOption(QStringLiteral("keep"),
                                        QStringLiteral("Also write the file here."),
                                        QStringLiteral("FILE"));
    parser.addOptions({ entriesOption, foldersOption, runsOption, keepOption });
    parser.process(app);
    const int entries = qMax(0, parser.value(entriesOption).toInt());
    const int folders = qMax(0, parser.value(foldersOption).toInt());
    const int runs = qMax(1, parser.value(runsOption).toInt());

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    Kv::Settings::createSettings(dir.filePath(QStringLiteral("settings.ini")));
    const QString path = dir.filePath(QStringLiteral("bookmarks.json"));
    const QByteArray data = makeFile(entries, folders);
    for (const QString &target : { path, parser.value(keepOption) }) {
        if (target.isEmpty())
            continue;
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    std::printf("%d links in %d folders, %.1f MB\n", entries, folders, data.size() / 1e6);

    Times parse, load, menu, bar;
    for (int run = 0; run < runs; ++run) {
        {
            BookmarkItem a(BookmarkItem::Folder), b(BookmarkItem::Folder), c(BookmarkItem::Folder);
            parse.start();
            Kv::BookmarksJson::read(data, &a, &b, &c);
            parse.stop();
        }

        load.start();
        Kv::Bookmarks store(path, Kv::Bookmarks::Mode::ReadOnly);
        load.stop();

        // The Bookmarks menu's tree part, as it is rebuilt when the menu opens.
        {
            QMenu root;
            menu.start();
            const auto noUrl = [](QAction *) {};
            const auto noMenu = [](QMenu *) {};
            Kv::BookmarksMenuItems::addFolder(&root, store.toolbarFolder(), noUrl, noMenu);
            root.addSeparator();
            for (BookmarkItem *child : store.menuFolder()->children()) {
                if (child->isUrl())
                    Kv::BookmarksMenuItems::addUrl(&root, child, noUrl);
                else if (child->isFolder())
                    Kv::BookmarksMenuItems::addFolder(&root, child, noUrl, noMenu);
            }
            root.addSeparator();
            Kv::BookmarksMenuItems::addFolder(&root, store.unsortedFolder(), noUrl, noMenu);
            menu.stop();
        }

        // The bar's buttons (folder buttons build their menus at once).
        {
            QWidget holder;
            bar.start();
            for (BookmarkItem *child : store.toolbarFolder()->children()) {
                if (child->isUrl() || child->isFolder())
                    new Kv::BookmarksToolbarButton(child, &holder);
            }
            bar.stop();
        }
    }

    parse.print("parse bookmarks.json");
    load.print("load the store");
    menu.print("build Bookmarks menu");
    bar.print("build bookmarks bar");
    return 0;
}
