// kelvra-bookmarkmerge-bench: the merge a save makes when another browser
// process of the profile saved the bookmarks file meanwhile (Google
// Benchmark).
//
//   kelvra-bookmarkmerge-bench [--benchmark_filter=REGEX] [other Google Benchmark options]
//
// Each case is a file of about 50,000 links in one shape:
//   OneFolder        all links in one folder;
//   Folders          50 folders of 1,000 links;
//   SameTitle        2 titles of 100 folders each, 250 links in each folder;
//   Copies           one folder of 40,000 links and 10,000 copies of one address;
//   SameTitle5000    5,000 folders of one title, 10 links in each;
//   SameTitle25000   25,000 folders of one title, 2 links in each;
//   Copies199        250 folders of 199 copies of one address (49,750 links);
//   SameTitleCopies  250 folders of one title, 200 copies of one address in each;
//   Deep             250 folders each inside the one before, 200 links in each;
//   SameTitleRemoved as SameTitle5000, where the other process also removes
//                    every fifth folder;
//   TwoTitlesAdded   2,500 folders of one title and 2,500 of another, 10 links
//                    in each, where the other process also adds a folder.
// This process and the other each edit the file as read: each removes 500
// links, retitles 500 and adds 500, and moves 100 to other folders where the
// shape has folders; in the shapes of copies, copies among them. The other process saves
// first; the time is that of this process's save, which reads the other's
// file, merges and writes. Counters: the memory the loaded tree takes
// (tree_MB, what the heap holds more once the store loaded the file) and the
// most the save adds on top of what was resident before it (save_peak_MB).
// For the whole program's peak, run one case alone under /usr/bin/time -v.

#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksjson.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using Kv::BookmarkItem;

namespace {

enum class Shape {
    OneFolder,
    Folders,
    SameTitle,
    Copies,
    SameTitle5000,
    SameTitle25000,
    Copies199,
    SameTitleCopies,
    Deep,
    SameTitleRemoved,
    TwoTitlesAdded,
};

// Whether the edits add copies of the one address the shape holds many of.
bool addsCopies(Shape shape)
{
    return shape == Shape::Copies || shape == Shape::Copies199 || shape == Shape::SameTitleCopies;
}

constexpr int Links = 50000;

// A value of /proc/self/status in MB (VmRSS, VmHWM), 0 where unknown.
double statusMB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// What the heap holds in use, in MB.
double heapMB()
{
    return double(mallinfo2().uordblks) / (1024 * 1024);
}

// Makes the resident peak start again from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

BookmarkItem *addLink(BookmarkItem *folder, const QString &address, const QString &title, int row)
{
    auto *link = new BookmarkItem(BookmarkItem::Url);
    folder->addChild(link, row);
    link->setUrl(QUrl(address));
    link->setTitle(title);
    return link;
}

// The file of one shape, all in the menu folder.
QByteArray makeFile(Shape shape)
{
    BookmarkItem toolbar(BookmarkItem::Folder), menu(BookmarkItem::Folder),
        unsorted(BookmarkItem::Folder);
    std::vector<BookmarkItem *> folders;
    const auto folder = [&](const QString &title, BookmarkItem *parent) {
        auto *item = new BookmarkItem(BookmarkItem::Folder, parent);
        item->setTitle(title);
        folders.push_back(item);
    };
    int links = Links;
    // Every link a copy of the one address.
    bool copiesOnly = false;
    switch (shape) {
    case Shape::OneFolder:
    case Shape::Copies:
        folders.push_back(&menu);
        break;
    case Shape::Folders:
        for (int i = 0; i < 50; ++i)
            folder(QStringLiteral("Folder %1").arg(i), &menu);
        break;
    case Shape::SameTitle:
        for (int i = 0; i < 200; ++i)
            folder(i % 2 ? QStringLiteral("Work") : QStringLiteral("News"), &menu);
        break;
    case Shape::SameTitle5000:
    case Shape::SameTitle25000:
    case Shape::SameTitleRemoved:
        for (int i = 0; i < (shape == Shape::SameTitle25000 ? 25000 : 5000); ++i)
            folder(QStringLiteral("News"), &menu);
        break;
    case Shape::TwoTitlesAdded:
        for (int i = 0; i < 5000; ++i)
            folder(i % 2 ? QStringLiteral("Work") : QStringLiteral("News"), &menu);
        break;
    case Shape::Copies199:
        for (int i = 0; i < 250; ++i)
            folder(QStringLiteral("Folder %1").arg(i), &menu);
        links = 250 * 199;
        copiesOnly = true;
        break;
    case Shape::SameTitleCopies:
        for (int i = 0; i < 250; ++i)
            folder(QStringLiteral("News"), &menu);
        copiesOnly = true;
        break;
    case Shape::Deep:
        for (int i = 0; i < 250; ++i)
            folder(QStringLiteral("Level %1").arg(i), folders.empty() ? &menu : folders.back());
        break;
    }
    const int perFolder = links / int(folders.size());
    for (int i = 0; i < links; ++i) {
        BookmarkItem *parent = folders[size_t(std::min(i / perFolder, int(folders.size()) - 1))];
        // Before the folder a level deeper, if any.
        const int row
            = shape == Shape::Deep && parent != folders.back() ? parent->children().size() - 1 : -1;
        if (copiesOnly || (shape == Shape::Copies && i % 5 == 0))
            addLink(
                parent, QStringLiteral("https://start.example.org/"), QStringLiteral("Start"), row);
        else
            addLink(parent,
                QStringLiteral("https://site%1.example.org/page?id=%2").arg(i % 997).arg(i),
                QStringLiteral("Page %1 of a site with a longish title").arg(i), row);
    }
    return Kv::BookmarksJson::write(&toolbar, &menu, &unsorted);
}

// The links below a folder, depth first.
std::vector<BookmarkItem *> linksBelow(BookmarkItem *folder)
{
    std::vector<BookmarkItem *> links;
    const std::function<void(BookmarkItem *)> walk = [&](BookmarkItem *item) {
        for (BookmarkItem *child : item->children()) {
            if (child->isUrl())
                links.push_back(child);
            walk(child);
        }
    };
    walk(folder);
    return links;
}

// One process's edits of the menu folder, the same for a shape and side each
// time. The two sides edit different links (offset apart). The callbacks
// make the edits: in the store for this process, on plain nodes for the other.
struct Editor
{
    std::function<void(BookmarkItem *)> remove;
    std::function<void(BookmarkItem *)> retitle;
    std::function<void(BookmarkItem *folder, int row, BookmarkItem *link)> insert;
    std::function<void(BookmarkItem *node, BookmarkItem *folder, int row)> move;
};

void edit(BookmarkItem *menu, Shape shape, int side, const Editor &editor)
{
    const std::vector<BookmarkItem *> links = linksBelow(menu);
    const int count = int(links.size());
    const int offset = side * 37;
    std::vector<BookmarkItem *> folders;
    const std::function<void(BookmarkItem *)> walk = [&](BookmarkItem *item) {
        for (BookmarkItem *child : item->children()) {
            if (child->isFolder()) {
                folders.push_back(child);
                walk(child);
            }
        }
    };
    walk(menu);
    if (folders.empty())
        folders.push_back(menu);
    // Spread over the file: every 100th link from the offset on.
    for (int i = 0; i < 500; ++i)
        editor.retitle(links[size_t((i * 100 + offset + 11) % count)]);
    for (int i = 0; i < 100 && folders.size() > 1; ++i) {
        BookmarkItem *link = links[size_t((i * 500 + offset + 23) % count)];
        BookmarkItem *to = folders[size_t((i * 7 + side) % int(folders.size()))];
        editor.move(link, to, i % (to->children().size() + 1));
    }
    for (int i = 0; i < 500; ++i)
        editor.remove(links[size_t((i * 100 + offset + 61) % count)]);
    if (shape == Shape::TwoTitlesAdded && side == 1) {
        auto *added = new BookmarkItem(BookmarkItem::Folder);
        added->setTitle(QStringLiteral("Work"));
        editor.insert(menu, 0, added);
    }
    if (shape == Shape::SameTitleRemoved && side == 1) {
        for (size_t i = 0; i < folders.size(); i += 5)
            editor.remove(folders[i]);
        folders.erase(std::remove_if(folders.begin(), folders.end(),
                          [](const BookmarkItem *folder) { return !folder->parent(); }),
            folders.end());
    }
    for (int i = 0; i < 500; ++i) {
        BookmarkItem *to = folders[size_t(i % int(folders.size()))];
        auto *link = new BookmarkItem(BookmarkItem::Url);
        if (addsCopies(shape) && i % 2) {
            link->setUrl(QUrl(QStringLiteral("https://start.example.org/")));
            link->setTitle(QStringLiteral("Start"));
        } else {
            link->setUrl(QUrl(QStringLiteral("https://new%1.example.net/%2").arg(side).arg(i)));
            link->setTitle(QStringLiteral("New page %1").arg(i));
        }
        editor.insert(to, (i * 13) % (to->children().size() + 1), link);
    }
}

void mergeBenchmark(benchmark::State &state, Shape shape)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Kv::Settings::createSettings(dir.filePath(QStringLiteral("settings.ini")));
    const QString path = dir.filePath(QStringLiteral("bookmarks.json"));
    const auto writeFile = [&path](const QByteArray &data) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    const QByteArray base = makeFile(shape);

    // The other process's file: the base, edited, written by the store's writer.
    QByteArray theirs;
    {
        BookmarkItem toolbar(BookmarkItem::Folder), menu(BookmarkItem::Folder),
            unsorted(BookmarkItem::Folder);
        Kv::BookmarksJson::read(base, &toolbar, &menu, &unsorted);
        std::vector<BookmarkItem *> removed;
        Editor other;
        other.remove = [&](BookmarkItem *node) {
            if (node->parent())
                node->parent()->removeChild(node);
            removed.push_back(node);
        };
        other.retitle = [](BookmarkItem *node) { node->setTitle(node->title() + QLatin1String(" (there)")); };
        other.insert = [](BookmarkItem *folder, int row, BookmarkItem *link) { folder->addChild(link, row); };
        other.move = [](BookmarkItem *node, BookmarkItem *folder, int row) { folder->addChild(node, row); };
        edit(&menu, shape, 1, other);
        theirs = Kv::BookmarksJson::write(&toolbar, &menu, &unsorted);
        qDeleteAll(removed);
    }

    double treeMB = 0, savePeakMB = 0;
    for (auto _ : state) {
        if (!writeFile(base)) {
            state.SkipWithError("cannot write the file");
            return;
        }
        const double before = heapMB();
        // A private process: no settings are written.
        Kv::Bookmarks store(path, Kv::Bookmarks::Mode::Private);
        treeMB = std::max(treeMB, heapMB() - before);
        Editor here;
        here.remove = [&store](BookmarkItem *node) { store.removeBookmark(node); };
        here.retitle = [&store](BookmarkItem *node) {
            node->setTitle(node->title() + QLatin1String(" (here)"));
            store.changeBookmark(node);
        };
        here.insert = [&store](BookmarkItem *folder, int row, BookmarkItem *link) {
            store.insertBookmark(folder, row, link);
        };
        here.move = [&store](BookmarkItem *node, BookmarkItem *folder, int row) {
            store.insertBookmark(folder, row, node);
        };
        edit(store.menuFolder(), shape, 0, here);
        if (!writeFile(theirs)) {
            state.SkipWithError("cannot write the file");
            return;
        }

        const double resident = statusMB("VmRSS:");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        store.save();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        savePeakMB = std::max(savePeakMB, statusMB("VmHWM:") - resident);
    }
    state.counters["tree_MB"] = treeMB;
    state.counters["save_peak_MB"] = savePeakMB;
}

} // namespace

BENCHMARK_CAPTURE(mergeBenchmark, OneFolder, Shape::OneFolder)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, Folders, Shape::Folders)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, SameTitle, Shape::SameTitle)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, Copies, Shape::Copies)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, SameTitle5000, Shape::SameTitle5000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, SameTitle25000, Shape::SameTitle25000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, Copies199, Shape::Copies199)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, SameTitleCopies, Shape::SameTitleCopies)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, Deep, Shape::Deep)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, SameTitleRemoved, Shape::SameTitleRemoved)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(mergeBenchmark, TwoTitlesAdded, Shape::TwoTitlesAdded)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // The store's model needs a GUI, not a screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One line for each merge would only stand between the results.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvra.bookmarks.info=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
