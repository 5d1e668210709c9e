/*
 * Writes a session record to a stream, reads it back and repairs it. Reading gathers the windows
 * in a list of its own before appending them to the record, and the stream's status tells the
 * caller whether the data was whole. The repair is a separate step that reading does not run: a
 * caller that wants a restorable record calls leaveOutInvalidRecords afterwards, which works from
 * the tabs up to the windows.
 */
#include "app/restoredata.h"

#include "utils/recordstream.h"

#include <QDataStream>
#include <QIODevice>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRestoreData, "kelvra.session")

namespace Kv {

namespace {

const qint32 recordVersion = 1;
// The smallest window record: its version alone.
const qint64 minimumWindowSize = 4;

} // namespace

bool RestoreData::isValid() const
{
    if (windows.isEmpty())
        return false;
    for (const BrowserWindow::SavedWindow &window : windows) {
        if (!window.isValid())
            return false;
    }
    return true;
}

namespace {

// Drops the tabs that cannot be restored and moves the indexes that point
// into the list along with them.
bool leaveOutInvalidTabs(TabsSpaceSplitter::SavedTabsSpace &tabsSpace)
{
    bool changed = false;
    // Maps each old tab position to its new one, -1 for a dropped tab. With three tabs of which
    // the middle one is invalid it becomes {0, -1, 1}: a parent of 2 turns into 1, a parent of 1
    // into -1, and children {1, 2} into {1}.
    QVector<int> newIndex(tabsSpace.tabs.size(), -1);
    QVector<WebTab::SavedTab> kept;
    for (int i = 0; i < tabsSpace.tabs.size(); ++i) {
        if (tabsSpace.tabs.at(i).isValide()) {
            newIndex[i] = kept.size();
            kept.append(tabsSpace.tabs.at(i));
        } else {
            changed = true;
        }
    }
    const auto mapped = [&newIndex](int index) {
        return index >= 0 && index < newIndex.size() ? newIndex.at(index) : -1;
    };

    if (changed) {
        // This has to wait until the map is complete, since a tab may point to a later one.
        for (WebTab::SavedTab &tab : kept) {
            tab.parentTab = mapped(tab.parentTab);
            QVector<int> children;
            for (int child : qAsConst(tab.childTabs)) {
                if (mapped(child) >= 0)
                    children.append(mapped(child));
            }
            tab.childTabs = children;
        }
        tabsSpace.tabs = kept;
    }

    const int current = changed ? mapped(tabsSpace.currentTab) : tabsSpace.currentTab;
    // Also catches a current tab that was itself dropped (-1) and a space left with no tab, where
    // even 0 is out of range; the caller then removes that space.
    if (current < 0 || current >= tabsSpace.tabs.size()) {
        tabsSpace.currentTab = 0;
        return true;
    }
    if (current != tabsSpace.currentTab) {
        tabsSpace.currentTab = current;
        changed = true;
    }
    return changed;
}

} // namespace

bool RestoreData::leaveOutInvalidRecords()
{
    bool changed = false;
    // Both loops run backwards, so that removeAt shifts only entries already visited.
    for (int w = windows.size() - 1; w >= 0; --w) {
        BrowserWindow::SavedWindow &window = windows[w];
        const bool hadTabsSpaces = !window.tabsSpaces.isEmpty();
        for (int t = window.tabsSpaces.size() - 1; t >= 0; --t) {
            TabsSpaceSplitter::SavedTabsSpace &tabsSpace = window.tabsSpaces[t];
            if (leaveOutInvalidTabs(tabsSpace)) {
                changed = true;
                qCWarning(lcRestoreData) << "Mended a damaged tab space of the session";
            }
            if (tabsSpace.tabs.isEmpty()) {
                window.tabsSpaces.removeAt(t);
                changed = true;
                qCWarning(lcRestoreData) << "Left out a tab space of the session with no tab";
            }
        }
        // Only a window that lost its last tab space here is dropped; one that came with none is
        // kept.
        if (hadTabsSpaces && window.tabsSpaces.isEmpty()) {
            windows.removeAt(w);
            changed = true;
            qCWarning(lcRestoreData) << "Left out a window of the session with no tab";
        }
    }
    return changed;
}

QByteArray RestoreData::sessionFileBytes() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    // A record with no window and a null crashedSession gives 16 bytes: file version 1, record
    // version 1, count 0 and the marker 0xFFFFFFFF for the null array.
    stream << qint32(1) << *this;
    return bytes;
}

void RestoreData::clear()
{
    windows.clear();
    crashedSession.clear();
}

QDataStream &operator<<(QDataStream &stream, const RestoreData &data)
{
    stream << recordVersion;
    stream << qint32(data.windows.count());
    for (const BrowserWindow::SavedWindow &window : data.windows)
        stream << window;
    stream << data.crashedSession;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, RestoreData &data)
{
    qint32 version = 0;
    stream >> version;
    // A version of 0 or less returns with the status still Ok, so the caller sees an untouched
    // record, not a damaged one.
    if (stream.status() != QDataStream::Ok || version <= 0)
        return stream;

    // Read aside first, so that a damaged record leaves the given one as it was.
    // A window cut off halfway still brings the tab spaces that read whole.
    QVector<BrowserWindow::SavedWindow> windows;
    const RecordListRead read = readRecordList(stream, windows, minimumWindowSize,
        [](const BrowserWindow::SavedWindow &window) { return !window.tabsSpaces.isEmpty(); });
    if (read.result == RecordListRead::ImpossibleCount
        || (read.result == RecordListRead::Truncated && read.count == 0)) {
        qCWarning(lcRestoreData) << "Session record with an impossible window count" << read.count;
        // setStatus does not replace an earlier error, so a stream that has already failed keeps
        // its first status; in both cases it is no longer Ok.
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    if (read.result == RecordListRead::Truncated) {
        // The stream stays failed, so the caller knows the record is not
        // whole; what did read whole is handed over.
        qCWarning(lcRestoreData) << "Damaged session record: read" << read.read << "of"
                                 << read.count << "windows whole";
        data.windows += windows;
        return stream;
    }

    QByteArray crashedSession;
    stream >> crashedSession;
    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcRestoreData) << "Damaged session record: its end is missing";
        return stream;
    }

    // Windows are added while crashedSession is replaced: a record of 2 windows that reads 3 more
    // ends with 5.
    data.windows += windows;
    data.crashedSession = crashedSession;
    return stream;
}

} // namespace Kv
