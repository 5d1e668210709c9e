#include "themepackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace {

// qCompress puts the content size in front of the zlib stream, big-endian.
quint32 announcedSize(const QByteArray &block)
{
    return block.size() < 4 ? 0 : qFromBigEndian<quint32>(block.constData());
}

bool uncompressBlock(const QByteArray &block, QByteArray *content)
{
    if (block.size() < 4)
        return false;
    const quint32 size = announcedSize(block);
    if (size == 0) {
        content->clear();
        return true;
    }
    if (size > ThemePackage::MaximumFileSize)
        return false;
    *content = qUncompress(block);
    return quint32(content->size()) == size;
}

} // namespace

qint64 ThemePackage::unpackedLimit(qint64 packageSize)
{
    return qMin(MaximumUnpackedSize, qMax(MinimumUnpackedLimit, packageSize * UnpackedSizeFactor));
}

bool ThemePackage::compile(const QString &themeFolder, const QString &packageFile)
{
    m_errorText.clear();

    const QFileInfo folder(themeFolder);
    if (!folder.isDir()) {
        m_errorText = tr("The folder to compile doesn't exist.");
        return false;
    }

    // Written aside and renamed over the package only when whole, so a failed
    // walk never leaves a shorter package that would unpack as if it were good.
    QSaveFile file(packageFile);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorText = tr("The destination file can't be open.");
        return false;
    }

    m_packageStream.setDevice(&file);
    m_walking.clear();
    const bool walked = compress(folder.absoluteFilePath(), QString());
    const bool written = m_packageStream.status() == QDataStream::Ok;
    const bool empty = file.pos() == 0;
    m_packageStream.setDevice(nullptr);

    if (!walked)
        return false;
    // The unpacker refuses an empty package, so none is written.
    if (empty) {
        file.cancelWriting();
        m_errorText = tr("The folder to compile holds no files.");
        return false;
    }
    if (!written || !file.commit()) {
        m_errorText = tr("The destination file can't be open.");
        return false;
    }
    return true;
}

bool ThemePackage::compress(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    const QString canonical = dir.canonicalPath();
    if (m_walking.contains(canonical))
        return true;
    m_walking.insert(canonical);

    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, order);
    for (const QString &name : subFolders) {
        if (!compress(
                dir.absolutePath() + QLatin1Char('/') + name, prefix + QLatin1Char('/') + name)) {
            return false;
        }
    }

    const QStringList files = dir.entryList(QDir::Files, order);
    for (const QString &name : files) {
        QFile file(dir.absolutePath() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly)) {
            m_errorText = tr("Failed to read ") + name;
            return false;
        }
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_errorText = tr("Failed to read ") + name;
            return false;
        }
        m_packageStream << QString(prefix + QLatin1Char('/') + name) << qCompress(content);
    }

    m_walking.remove(canonical);
    return true;
}

bool ThemePackage::decompile(const QString &packageFile, const QString &destination)
{
    m_errorText.clear();

    if (!QFileInfo::exists(packageFile)) {
        m_errorText = tr("Sources to decompile don't exists.");
        return false;
    }

    if (destination.isEmpty() || !QDir().mkpath(destination)) {
        m_errorText = tr("Can't create folder to receive decompiled files");
        return false;
    }

    QFile file(packageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorText = tr("Failed to read compiled file.");
        return false;
    }

    // A package without a single file would install an empty theme while
    // telling the user it worked.
    if (file.size() == 0) {
        m_errorText = tr("The theme package is empty.");
        return false;
    }

    // Each block announces its size before it is unpacked, so a package that
    // would fill the disk is stopped before the file that passes the limit.
    const qint64 limit = unpackedLimit(file.size());
    qint64 unpacked = 0;

    const QString root = QDir::cleanPath(QDir(destination).absolutePath());
    QDataStream in(&file);
    while (!in.atEnd()) {
        QString path;
        QByteArray block;
        in >> path >> block;

        // A block over the size of any one file is refused as damaged below.
        if (in.status() == QDataStream::Ok && announcedSize(block) <= MaximumFileSize) {
            unpacked += announcedSize(block);
            if (unpacked > limit) {
                m_errorText = tr("The theme package unpacks to more than %1 MiB; it is damaged "
                                 "or not a theme.")
                                  .arg(limit / (1024 * 1024));
                return false;
            }
        }

        QByteArray content;
        if (in.status() != QDataStream::Ok || !uncompressBlock(block, &content)) {
            m_errorText = tr("Failed to read compiled file.");
            return false;
        }

        QString target;
        bool written
            = targetPath(root, path, &target) && QDir().mkpath(QFileInfo(target).absolutePath());
        if (written) {
            // Through a file beside the target and a rename: a link planted at
            // the target's name is replaced, never written through.
            QSaveFile out(target);
            written = out.open(QIODevice::WriteOnly) && out.write(content) == content.size()
                && out.commit();
        }
        if (!written) {
            m_errorText = tr("Failed to write decompiled files.");
            return false;
        }
    }
    return true;
}

// Maps a record's path to a file below root. The writer only makes paths of
// plain names joined by "/", so anything else (an empty name, "." or "..",
// a backslash, a NUL, or a folder on the way that is a link) is refused: such
// a record could only be meant to write somewhere else.
bool ThemePackage::targetPath(const QString &root, const QString &path, QString *target) const
{
    QString relative = path;
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty())
        return false;

    const QStringList parts = relative.split(QLatin1Char('/'));
    QString current = root;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('\\')) || part.contains(QChar(0))) {
            return false;
        }
        current += QLatin1Char('/') + part;
        const QFileInfo info(current);
        if (info.isSymLink())
            return false;
        if (i + 1 < parts.size() && info.exists() && !info.isDir())
            return false;
    }

    const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!QDir::cleanPath(current).startsWith(inside))
        return false;
    *target = current;
    return true;
}
