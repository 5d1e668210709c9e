#include "testprofile.h"

#include "app/application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Kv::Application;

class FileUtilsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void getFileNameFromUrl_data();
    void getFileNameFromUrl();
    void ensureUniqueFilename_data();
    void ensureUniqueFilename();
    void readAllFileByteContents();
    void removeDirectory();
    void removeDirectoryKeepsHiddenEntries();
    void removeDirectoryDoesNotFollowLinks();
    void removeDirectoryOfNothing();

private:
    static void writeFile(const QString &path, const QByteArray &data = "x");
};

void FileUtilsTest::writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

void FileUtilsTest::getFileNameFromUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("file with query and fragment")
        << QUrl("http://example.com/dir/file.txt?x=1&y=2#part") << "file.txt";
    QTest::newRow("port") << QUrl("http://example.com:8080/dir/file.txt") << "file.txt";
    QTest::newRow("user") << QUrl("ftp://user@example.com/pub/archive.tar.gz") << "archive.tar.gz";
    QTest::newRow("trailing slash") << QUrl("http://example.com/dir/sub/") << "sub";
    QTest::newRow("only slash") << QUrl("http://example.com/") << "example.com";
    QTest::newRow("empty path") << QUrl("http://example.com") << "example.com";
    QTest::newRow("empty last segment") << QUrl("http://example.com//") << "example.com";
    QTest::newRow("colon dropped")
        << QUrl("http://example.com/files/report:2024.pdf") << "report2024.pdf";
    QTest::newRow("forbidden characters") << QUrl("http://example.com/a/x*y:z.txt") << "xyz.txt";
    QTest::newRow("encoded space") << QUrl("http://example.com/my%20file.txt") << "my file.txt";
}

void FileUtilsTest::getFileNameFromUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, fileName);

    QCOMPARE(Application::getFileNameFromUrl(url), fileName);
}

void FileUtilsTest::ensureUniqueFilename_data()
{
    QTest::addColumn<QStringList>("existing"); // files; a trailing "/" makes a folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected"); // empty: the name comes back unchanged

    QTest::newRow("free name stays relative") << QStringList() << "list.txt"
                                              << "(%1)"
                                              << "";
    QTest::newRow("first number") << QStringList { "list.txt" } << "list.txt"
                                  << "(%1)"
                                  << "list(1).txt";
    QTest::newRow("next number") << QStringList { "list.txt", "list(1).txt" } << "list.txt"
                                 << "(%1)"
                                 << "list(2).txt";
    QTest::newRow("before the last dot") << QStringList { "archive.tar.gz" } << "archive.tar.gz"
                                         << "(%1)"
                                         << "archive.tar(1).gz";
    QTest::newRow("no dot") << QStringList { "README" } << "README"
                            << "(%1)"
                            << "README(1)";
    QTest::newRow("hidden file") << QStringList { ".hidden" } << ".hidden"
                                 << "(%1)"
                                 << "(1).hidden";
    QTest::newRow("folder") << QStringList { "data/" } << "data"
                            << "(%1)"
                            << "data(1)";
    QTest::newRow("in a sub-folder")
        << QStringList { "sessions/backup-1.18.0.dat" } << "sessions/backup-1.18.0.dat"
        << "(%1)"
        << "sessions/backup-1.18.0(1).dat";
    QTest::newRow("other format") << QStringList { "list.txt" } << "list.txt"
                                  << "-%1"
                                  << "list-1.txt";
    // A format with no place for the number still gives a free name.
    QTest::newRow("format without number") << QStringList { "list.txt" } << "list.txt"
                                           << "-copy"
                                           << "list(1).txt";
}

void FileUtilsTest::ensureUniqueFilename()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, format);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &entry : qAsConst(existing)) {
        if (entry.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(dir.filePath(entry)));
        else
            writeFile(dir.filePath(entry));
    }

    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString result = Application::ensureUniqueFilename(name, format);
    QDir::setCurrent(oldCurrent);

    if (expected.isEmpty())
        QCOMPARE(result, name);
    else
        QCOMPARE(result, QDir(dir.path()).absoluteFilePath(expected));
}

void FileUtilsTest::readAllFileByteContents()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    const QByteArray data("abc\0def", 7);
    writeFile(path, data);

    QCOMPARE(Application::readAllFileByteContents(path), data);
    QVERIFY(Application::readAllFileByteContents(QString()).isEmpty());
    QVERIFY(
        Application::readAllFileByteContents(dir.filePath(QStringLiteral("missing"))).isEmpty());
    QVERIFY(Application::readAllFileByteContents(dir.path()).isEmpty());
}

void FileUtilsTest::removeDirectory()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    writeFile(root + QStringLiteral("/a/b/file"));
    writeFile(root + QStringLiteral("/file"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/empty")));

    Application::removeDirectory(root);
    QVERIFY(!QFileInfo::exists(root));
}

void FileUtilsTest::removeDirectoryKeepsHiddenEntries()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    writeFile(root + QStringLiteral("/.hidden"));
    writeFile(root + QStringLiteral("/sub/file"));

    Application::removeDirectory(root);
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/.hidden")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/sub")));
}

void FileUtilsTest::removeDirectoryDoesNotFollowLinks()
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep"));
    const QString root = dir.filePath(QStringLiteral("root"));
    writeFile(root + QStringLiteral("/file"));
    QVERIFY(QFile::link(outside, root + QStringLiteral("/folderLink")));
    QVERIFY(QFile::link(outside + QStringLiteral("/keep"), root + QStringLiteral("/fileLink")));

    Application::removeDirectory(root);
    QVERIFY(!QFileInfo::exists(root));
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep")));

    // A link given as the folder itself goes, its target stays.
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(outside, link));
    Application::removeDirectory(link);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep")));
}

void FileUtilsTest::removeDirectoryOfNothing()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("keep")));
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());

    // An empty name must not mean the current folder.
    Application::removeDirectory(QString());
    Application::removeDirectory(dir.filePath(QStringLiteral("missing")));
    QDir::setCurrent(oldCurrent);
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("keep"))));
}

KV_TEST_CORE_MAIN(FileUtilsTest)
#include "tst_fileutils.moc"
