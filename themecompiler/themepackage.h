#pragma once

#include <QCoreApplication>
#include <QDataStream>
#include <QSet>
#include <QString>

// The theme package: a theme folder as one file, a plain sequence of records
// (file path inside the theme as a QString, then the file's qCompress'ed
// content as a QByteArray) up to the end of the file. This class writes a
// package from a folder and unpacks one into a folder; on failure the error
// text says why.
//
// Packages come from outside, so the reader trusts nothing in them: every
// record must read whole, every block must decompress to the size it
// announces, and no record may name a file outside the destination folder.
class ThemePackage
{
    Q_DECLARE_TR_FUNCTIONS(Application)

public:
    // Largest file a package may unpack to; theme files are small pictures
    // and style sheets, so anything bigger is a damaged or hostile package.
    static constexpr quint32 MaximumFileSize = 64 * 1024 * 1024;
    // Largest total a package may unpack to: a fixed multiple of the package
    // size (theme files are mostly pictures, which hardly compress), at least
    // MinimumUnpackedLimit so that a small package of style sheets still
    // unpacks, and never more than MaximumUnpackedSize. A package over its
    // limit is refused before the file that would pass it is written.
    static constexpr qint64 MaximumUnpackedSize = 256 * 1024 * 1024;
    static constexpr qint64 MinimumUnpackedLimit = 1024 * 1024;
    static constexpr qint64 UnpackedSizeFactor = 100;
    static qint64 unpackedLimit(qint64 packageSize);

    // Packs the folder themeFolder into the file packageFile. The package
    // only appears once it has been written whole.
    bool compile(const QString &themeFolder, const QString &packageFile);
    // Unpacks packageFile into destination, replacing the files it names.
    bool decompile(const QString &packageFile, const QString &destination);

    QString errorText() const { return m_errorText; }

private:
    bool compress(const QString &folder, const QString &prefix);
    bool targetPath(const QString &root, const QString &path, QString *target) const;

    QString m_errorText;
    QDataStream m_packageStream;
    // Folders of the walk in progress, so a link back up the tree ends the
    // descent instead of recursing for ever.
    QSet<QString> m_walking;
};
