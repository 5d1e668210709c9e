// The file helpers of the application object, shared across the core and
// with plugins. None of them reports an error: an unreadable file gives an
// empty result and an entry that cannot be deleted stays where it is.
#include "app/application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Kv {

QByteArray Application::readAllFileByteContents(const QString &fileName)
{
    if (fileName.isEmpty())
        return QByteArray();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString Application::readFile(const QString &fileName) const
{
    // Text files end at their first zero byte.
    return QString::fromUtf8(readAllFileByteContents(fileName).constData());
}

static QString cleanFileName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QLatin1Char('\\'));
    name.remove(QLatin1Char(':'));
    name.remove(QLatin1Char('*'));
    name.remove(QLatin1Char('?'));
    name.remove(QLatin1Char('"'));
    name.remove(QLatin1Char('<'));
    name.remove(QLatin1Char('>'));
    name.remove(QLatin1Char('|'));
    return name;
}

QString Application::getFileNameFromUrl(const QUrl &url)
{
    QString fileName = url.toString(
        QUrl::RemoveScheme | QUrl::RemovePort | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (fileName.endsWith(QLatin1Char('/')))
        fileName.chop(1);
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    if (slash != -1) {
        fileName = fileName.mid(slash);
        fileName.remove(QLatin1Char('/'));
    }

    fileName = cleanFileName(fileName);
    if (fileName.isEmpty())
        fileName = cleanFileName(url.host(QUrl::FullyDecoded));
    return fileName;
}

// A dangling link counts as taken: writing to it would create its target.
static bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString Application::ensureUniqueFilename(const QString &name, const QString &appendFormat)
{
    if (!entryExists(name))
        return name;

    const QFileInfo info(name);
    const QString folder = info.absolutePath();
    const QString fileName = info.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A format without a place for the number would never give a new name.
    static const QRegularExpression placeholder(QStringLiteral("%L?[1-9]"));
    const QString format
        = appendFormat.contains(placeholder) ? appendFormat : QStringLiteral("(%1)");

    for (int n = 1;; ++n) {
        QString candidate = fileName;
        const QString number = format.arg(n);
        if (dot == -1)
            candidate.append(number);
        else
            candidate.insert(dot, number);
        const QString path = folder + QLatin1Char('/') + candidate;
        if (!entryExists(path))
            return path;
    }
}

void Application::removeDirectory(const QString &directory)
{
    if (directory.isEmpty())
        return;

    // Links are removed, never followed: the removal stays inside the folder
    // it was given.
    const QFileInfo info(directory);
    if (info.isSymLink()) {
        QFile::remove(directory);
        return;
    }

    QDir dir(directory);
    if (!dir.exists())
        return;

    // The default filter leaves hidden entries out; a folder that holds any
    // stays in place.
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (entry.fileName() != QLatin1String(".") && entry.fileName() != QLatin1String(".."))
                removeDirectory(entry.absoluteFilePath());
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }

    dir.rmdir(dir.absolutePath());
}

} // namespace Kv
