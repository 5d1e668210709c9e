#include "app/restoremanager.h"

#include "app/application.h"
#include "app/datapaths.h"
#include "app/recoveryjsobject.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRestoreData)

namespace Kv {

RestoreManager::RestoreManager(bool openSavedSession)
    : m_recoveryObject(new RecoveryJsObject(this))
{
    const QString name
        = openSavedSession ? QStringLiteral("home-session") : QStringLiteral("session");
    const QString path
        = DataPaths::currentProfilePath() + QLatin1Char('/') + name + QStringLiteral(".dat");
    if (createFromFile(path, m_data))
        return;

    // Keep what is left of the session for the user instead of letting the
    // next save replace it.
    const QString aside = Application::ensureUniqueFilename(
        DataPaths::currentProfilePath() + QLatin1Char('/') + name + QStringLiteral("-damaged.dat"));
    if (QFile::rename(path, aside))
        qCWarning(lcRestoreData) << "The damaged session file was kept as" << aside;
    else
        qCWarning(lcRestoreData) << "The damaged session file could not be moved to" << aside;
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
    createFromFile(file, m_data);
}

bool RestoreManager::createFromFile(const QString &file, RestoreData &data)
{
    if (!QFile::exists(file))
        return true;

    QFile recordFile(file);
    if (!recordFile.open(QIODevice::ReadOnly)) {
        qCWarning(lcRestoreData) << "Cannot read the session file" << file << "-"
                                 << recordFile.errorString();
        return false;
    }
    // An empty file holds nothing worth keeping.
    if (recordFile.size() == 0) {
        qCWarning(lcRestoreData) << "The session file" << file << "is empty";
        return true;
    }

    QDataStream stream(&recordFile);
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcRestoreData) << "The session file" << file << "is truncated";
        return false;
    }
    if (version > 1) {
        qCWarning(lcRestoreData) << "The session file" << file << "has the unknown version"
                                 << version;
        return false;
    }

    stream >> data;
    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcRestoreData) << "The session file" << file
                                 << "is damaged; nothing of it is restored";
        return false;
    }
    return true;
}

bool RestoreManager::validateFile(const QString &file)
{
    RestoreData data;
    return createFromFile(file, data) && data.isValid();
}

} // namespace Kv
