/*
 * Runs the theme installer on throwaway folders and checks what is left on disk. The install tests
 * write a package file and an already installed theme below a fresh temporary directory, call
 * install() with a compiler program, the package and the themes folder, then read the folder back.
 * Packages are built in memory and unpacked by the compiler from the build, except where a shell
 * script takes its place. A refused or failed install has to leave the installed theme as it was.
 */
#include "themes/themepackageinstaller.h"

#include "testpaths.h"
#include "testprofile.h"

#include <QtTest>

using Kv::ThemePackageInstaller;

// Installing theme packages through the real theme compiler. Only commands
// that end without a message box are run, as nobody is there to close one.
class ThemePackageInstallerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void themeName_data();
    void themeName();
    void installsAndReplaces();
    void packageWithoutThemeKeepsInstalled();
    void failedUnpackingKeepsInstalled();
    void unnamedPackageIsRefused();

private:
    QByteArray package(const QMap<QString, QByteArray> &files);
    void write(const QString &path, const QByteArray &content);
    QByteArray read(const QString &path);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_compiler = QStringLiteral(KELVRA_BIN_DIR "/kelvra-compiler");
    QString themes() const { return m_dir->filePath("themes"); }
};

void ThemePackageInstallerTest::initTestCase()
{
    // Child processes inherit this variable, so a compiler started by install() needs no display
    // either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void ThemePackageInstallerTest::init()
{
    // Replacing the pointer destroys the previous directory together with its files, so a test
    // never meets themes left by the one before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void ThemePackageInstallerTest::write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY returns from this helper only; the calling test runs on, already marked as
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray ThemePackageInstallerTest::read(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so comparing with non-empty content also proves that the file
    // exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ThemePackageInstallerTest::package(const QMap<QString, QByteArray> &files)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The package is a plain run of pairs, a QString path and its compressed content, with no
    // count or header. QMap iterates in key order, so "/main.kss" comes before "/theme.info".
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        out << it.key() << qCompress(it.value());
    return bytes;
}

void ThemePackageInstallerTest::themeName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "/x/ocean.kvthm"
                           << "ocean";
    QTest::newRow("first dot") << "/x/my.theme.kvthm"
                               << "my";
    // Nothing stands before the first dot here or in the two rows below, so the name is empty;
    // unnamedPackageIsRefused() shows what install() does then.
    QTest::newRow("extension only") << "/x/.kvthm"
                                    << "";
    QTest::newRow("hidden") << "/x/.ocean.kvthm"
                            << "";
    QTest::newRow("folder") << "/x/.."
                            << "";
}

void ThemePackageInstallerTest::themeName()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(ThemePackageInstaller::themeName(file), name);
}

void ThemePackageInstallerTest::installsAndReplaces()
{
    write(m_dir->filePath("ocean.kvthm"),
        package({ { "/main.kss", "#new { }" }, { "/theme.info", "Name: Ocean\n" } }));
    write(themes() + "/ocean/main.kss", "#old { }");
    // The package has no such file. If the new theme were merely copied over the old one, this
    // file would survive.
    write(themes() + "/ocean/old-only.png", "old");

    QVERIFY(ThemePackageInstaller::install(m_compiler, m_dir->filePath("ocean.kvthm"), themes()));
    QCOMPARE(read(themes() + "/ocean/main.kss"), QByteArray("#new { }"));
    QVERIFY(!QFile::exists(themes() + "/ocean/old-only.png"));
    // Nothing but the theme is left in the themes folder.
    QCOMPARE(QDir(themes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "ocean" }));
}

void ThemePackageInstallerTest::packageWithoutThemeKeepsInstalled()
{
    // The package unpacks without trouble but has neither main.kss nor theme.info.
    write(m_dir->filePath("ocean.kvthm"), package({ { "/readme.txt", "not a theme" } }));
    write(themes() + "/ocean/main.kss", "#old { }");

    QVERIFY(!ThemePackageInstaller::install(m_compiler, m_dir->filePath("ocean.kvthm"), themes()));
    QCOMPARE(read(themes() + "/ocean/main.kss"), QByteArray("#old { }"));
    QVERIFY(!QFile::exists(themes() + "/ocean/readme.txt"));
    QCOMPARE(QDir(themes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "ocean" }));
}

void ThemePackageInstallerTest::failedUnpackingKeepsInstalled()
{
    // A compiler that fails after writing part of a theme.
    const QString failing = m_dir->filePath("failing-compiler");
    // The script treats its third argument as the output folder. It writes both files of a
    // complete theme before exiting with 1, so the exit status is the only sign of failure.
    write(failing,
        "#!/bin/sh\nmkdir -p \"$3\" && echo half > \"$3/main.kss\" && "
        "echo half > \"$3/theme.info\"\nexit 1\n");
    // The shell has to read the script as well as execute it, hence both permissions.
    QVERIFY(QFile::setPermissions(failing, QFile::ReadOwner | QFile::ExeOwner));
    write(m_dir->filePath("ocean.kvthm"), QByteArray());
    write(themes() + "/ocean/main.kss", "#old { }");

    QVERIFY(!ThemePackageInstaller::install(failing, m_dir->filePath("ocean.kvthm"), themes()));
    QCOMPARE(read(themes() + "/ocean/main.kss"), QByteArray("#old { }"));
}

void ThemePackageInstallerTest::unnamedPackageIsRefused()
{
    // The content is a complete theme, so the refusal can only come from the empty name.
    write(m_dir->filePath(".kvthm"),
        package({ { "/main.kss", "#new { }" }, { "/theme.info", "Name: X\n" } }));
    write(themes() + "/ocean/main.kss", "#old { }");

    QVERIFY(!ThemePackageInstaller::install(m_compiler, m_dir->filePath(".kvthm"), themes()));
    // An empty name joined to the themes path would mean the themes folder itself, so its whole
    // listing is checked.
    QCOMPARE(QDir(themes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "ocean" }));
    QCOMPARE(read(themes() + "/ocean/main.kss"), QByteArray("#old { }"));
}

KV_TEST_CORE_MAIN(ThemePackageInstallerTest)
#include "tst_themepackageinstaller.moc"
