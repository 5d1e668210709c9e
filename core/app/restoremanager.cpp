/*
 * Reads a session file into a record and judges how much of it can be used. The constructor picks
 * the path and calls readFile, which loads the bytes and hands them to readBytes; there the
 * version is checked, the record streamed and its invalid parts left out. The ReadResult travels
 * back up, and at start-up any result but Whole makes the constructor try to rename the file.
 */
#include "app/restoremanager.h"

#include "app/application.h"
#include "app/datapaths.h"
#include "app/recoveryjsobject.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

// Must stay outside the namespace, as restoredata.cpp defines the category at global scope; inside
// it, the name would mean another function and fail to link.
Q_DECLARE_LOGGING_CATEGORY(lcRestoreData)

namespace Kv {

RestoreManager::RestoreManager(bool openSavedSession)
    : m_recoveryObject(new RecoveryJsObject(this))
{
    const QString name
        = openSavedSession ? QStringLiteral("home-session") : QStringLiteral("session");
    const QString path
        = DataPaths::currentProfilePath() + QLatin1Char('/') + name + QStringLiteral(".dat");
    // A missing or empty file counts as Whole too, so a first start moves nothing aside.
    if (readFile(path, m_data) == ReadResult::Whole)
        return;

    // Keep the file for the user instead of letting the next save replace
    // it: it may hold more than could be read.
    const QString aside = Application::ensureUniqueFilename(
        DataPaths::currentProfilePath() + QLatin1Char('/') + name + QStringLiteral("-damaged.dat"));
    if (QFile::rename(path, aside)) {
        m_keptAside = aside;
        qCWarning(lcRestoreData) << "The damaged session file was kept as" << aside;
    } else {
        qCWarning(lcRestoreData) << "The damaged session file could not be moved to" << aside;
    }
}

RestoreManager::~RestoreManager()
{
    delete m_recoveryObject;
}

bool RestoreManager::isValid() const
{
    return m_data.isValid();
}

RestoreData RestoreManager::restoreData() const
{
    return m_data;
}

void RestoreManager::clearRestoreData()
{
    m_data.clear();
}

RecoveryJsObject *RestoreManager::recoveryObject(WebPage *page)
{
    m_recoveryObject->setPage(page);
    return m_recoveryObject;
}

void RestoreManager::createFromFile(const QString &file)
{
    // The file's windows are added to those m_data already holds; call clearRestoreData first to
    // have them alone.
    createFromFile(file, m_data);
}

bool RestoreManager::createFromFile(const QString &file, RestoreData &data)
{
    return readFile(file, data) == ReadResult::Whole;
}

RestoreManager::ReadResult RestoreManager::readFile(const QString &file, RestoreData &data)
{
    if (!QFile::exists(file))
        return ReadResult::Whole;

    QFile recordFile(file);
    if (!recordFile.open(QIODevice::ReadOnly)) {
        qCWarning(lcRestoreData) << "Cannot read the session file" << file << "-"
                                 << recordFile.errorString();
        return ReadResult::Nothing;
    }
    const QByteArray bytes = recordFile.readAll();
    // readAll returns whatever came before an error, so without this check a failed read would
    // pass for a short file.
    if (recordFile.error() != QFile::NoError) {
        qCWarning(lcRestoreData) << "Cannot read the session file" << file << "-"
                                 << recordFile.errorString();
        return ReadResult::Nothing;
    }
    return readBytes(bytes, data, file);
}

RestoreManager::ReadResult RestoreManager::readBytes(
    const QByteArray &bytes, RestoreData &data, const QString &name)
{
    // An empty file holds nothing worth keeping.
    if (bytes.isEmpty()) {
        qCWarning(lcRestoreData) << "The session file" << name << "is empty";
        return ReadResult::Whole;
    }

    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 version = 0;
    stream >> version;
    // Fewer than four bytes cannot hold the version: a file of three bytes ends here.
    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcRestoreData) << "The session file" << name << "is truncated";
        return ReadResult::Nothing;
    }
    if (version > 1) {
        qCWarning(lcRestoreData) << "The session file" << name << "has the unknown version"
                                 << version;
        return ReadResult::Nothing;
    }

    // Read into a record of its own, so that the repair below touches only this file's windows and
    // not those already in data.
    RestoreData read;
    stream >> read;
    const bool whole = stream.status() == QDataStream::Ok;
    const bool mended = read.leaveOutInvalidRecords();
    if (!whole && read.windows.isEmpty()) {
        qCWarning(lcRestoreData) << "The session file" << name
                                 << "is damaged; nothing of it could be read";
        return ReadResult::Nothing;
    }
    data.windows += read.windows;
    data.crashedSession = read.crashedSession;
    // A file that streams to its end but loses one invalid tab is Partial too: createFromFile then
    // returns false although the windows were added.
    if (whole && !mended)
        return ReadResult::Whole;
    qCWarning(lcRestoreData) << "The session file" << name
                             << "is damaged; what of it read whole is restored";
    return ReadResult::Partial;
}

bool RestoreManager::validateFile(const QString &file)
{
    RestoreData data;
    // The second test matters for a missing or empty file, which counts as read but brings no
    // window.
    return createFromFile(file, data) && data.isValid();
}

} // namespace Kv
