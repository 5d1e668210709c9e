/*
 * Turns a template's file into tab spaces that can be edited, and back into bytes. Loading fills
 * m_restoreData with the whole record and m_tabsSpaces with the spaces of its first window;
 * clear() and addTabsSpace() then change m_tabsSpaces alone. windowRecord() joins the two again,
 * and a successful save keeps the joined record as the new m_restoreData.
 */
#include "window/maquettegriditem.h"

#include "app/application.h"
#include "app/datapaths.h"
#include "app/savefailure.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMaquetteGrid, "kelvra.window.maquettegrid")

namespace Kv {

namespace {

const qint32 fileVersion = 1;
const QString defaultName = QStringLiteral("default");

bool readFile(const QString &path, RestoreData &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return MaquetteGridItem::readRecord(file.readAll(), data);
}

} // namespace

MaquetteGridItem::MaquetteGridItem(const QString &name, bool loadDefault)
    : m_name(name)
{
    load(loadDefault);
}

void MaquetteGridItem::load(bool loadDefault)
{
    const QString own = filePath(m_name);
    RestoreData ownData;
    const bool ownExists = QFileInfo::exists(own);
    // A missing file is not damage: only one that exists and fails to read is backed up and
    // marked.
    const bool ownValid = ownExists && readFile(own, ownData);

    if (ownExists && !ownValid) {
        // Keep a copy of what is left before anything may write over it.
        const QString backup = own + QStringLiteral(".old");
        qCWarning(lcMaquetteGrid)
            << "MaquetteGridItem::loadMaquetteGrid() Error parsing maquetteGrid! Using default maquetteGrid!";
        qCWarning(lcMaquetteGrid)
            << "MaquetteGridItem::loadMaquetteGrid() Your maquetteGrid have been backed up in"
            << backup;
        // QFile::copy() does not overwrite, so an older backup has to go first or the copy would
        // fail.
        QFile::remove(backup);
        QFile::copy(own, backup);
        m_damaged = true;
    }

    // When "default" itself is damaged, the fallback is the same file; it fails again and the
    // record ends up empty.
    if (ownValid && !loadDefault) {
        m_restoreData = ownData;
    } else {
        const QString fallback = filePath(defaultName);
        if (QFileInfo::exists(fallback) && !readFile(fallback, m_restoreData)) {
            qCWarning(lcMaquetteGrid) << "The default window template" << fallback
                                      << "cannot be read; the template starts empty";
            m_restoreData.clear();
        }
    }

    m_tabsSpaces.clear();
    if (!m_restoreData.windows.isEmpty()) {
        for (const TabsSpaceSplitter::SavedTabsSpace &tabsSpace :
            qAsConst(m_restoreData.windows.first().tabsSpaces))
            m_tabsSpaces.append(tabsSpace);
    }
}

RestoreData MaquetteGridItem::windowRecord() const
{
    // Works on a copy: the first window is taken out, given the edited spaces and put back in
    // front. Windows A, B give A with the edits, then B; a record without windows gets a fresh
    // one.
    RestoreData record = m_restoreData;
    BrowserWindow::SavedWindow first;
    if (!record.windows.isEmpty())
        first = record.windows.takeFirst();
    first.tabsSpaces.clear();
    for (const TabsSpaceSplitter::SavedTabsSpace &tabsSpace : m_tabsSpaces) {
        if (tabsSpace.isValid())
            first.tabsSpaces.append(tabsSpace);
    }
    record.windows.prepend(first);
    record.crashedSession.clear();
    return record;
}

bool MaquetteGridItem::setName(const QString &name, bool isNew)
{
    if (m_name == defaultName)
        return false;
    if (name == m_name)
        return true;
    if (!isValidName(name)) {
        qCWarning(lcMaquetteGrid) << "A window template cannot be named" << name;
        return false;
    }

    const QString path = Application::ensureUniqueFilename(filePath(name), QStringLiteral("(%1)"));
    const QString current = filePath(m_name);
    // A template whose file is gone (never saved, or removed by hand) has
    // nothing to move; it takes the name, and its next save writes the file.
    if (!isNew && QFileInfo::exists(current) && !QFile::rename(current, path)) {
        qCWarning(lcMaquetteGrid) << "The window template" << current << "cannot be renamed to"
                                  << path;
        return false;
    }
    // Taken from the path and not from name, because the two can differ: "work" becomes "work(1)"
    // when "work.dat" is already there.
    m_name = QFileInfo(path).completeBaseName();
    return true;
}

void MaquetteGridItem::clear()
{
    m_tabsSpaces.clear();
}

void MaquetteGridItem::addTabsSpace(const TabsSpaceSplitter::SavedTabsSpace &tabsSpace)
{
    m_tabsSpaces.append(tabsSpace);
}

bool MaquetteGridItem::saveMaquetteGrid()
{
    const RestoreData record = windowRecord();
    const QString path = filePath(m_name);
    DataPaths::makeOwnerFolder(folder());

    // After a failed write the old record and the damaged mark both stay, so MaquetteGrid::save()
    // still skips a damaged template.
    if (!SaveFailure::save(path, writeRecord(record)))
        return false;

    m_restoreData = record;
    m_damaged = false;
    return true;
}

QString MaquetteGridItem::folder()
{
    return DataPaths::currentProfilePath() + QStringLiteral("/maquette-grid/");
}

QString MaquetteGridItem::filePath(const QString &name)
{
    return folder() + name + QStringLiteral(".dat");
}

bool MaquetteGridItem::isValidName(const QString &name)
{
    // The name is a file name inside the folder: it must stay there, and be
    // found again by the folder listing (which skips hidden files).
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/'))
        && !name.contains(QDir::separator()) && !name.contains(QChar(0))
        && !name.startsWith(QLatin1Char('.'));
}

bool MaquetteGridItem::readRecord(const QByteArray &bytes, RestoreData &data)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_12);

    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Only a higher number is refused: 2 stops here, before any of the record is read, while 1
    // goes on.
    if (version > fileVersion) {
        qCWarning(lcMaquetteGrid) << "A window template of the unknown version" << version;
        return false;
    }

    // Read into a local record first, so that data is unchanged when the bytes turn out to be bad.
    RestoreData read;
    stream >> read;
    if (stream.status() != QDataStream::Ok || !read.isValid())
        return false;

    data.windows += read.windows;
    data.crashedSession = read.crashedSession;
    return true;
}

QByteArray MaquetteGridItem::writeRecord(const RestoreData &data)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Has to match the version set in readRecord(), since the encoding of Qt types depends on it.
    stream.setVersion(QDataStream::Qt_5_12);
    stream << fileVersion << data;
    return bytes;
}

} // namespace Kv
