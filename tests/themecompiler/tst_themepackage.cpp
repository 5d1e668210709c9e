// The package format is code of the theme compiler, a program of its own that
// shares nothing with the core library; its source is built into this test
// directly so the format can be checked without starting the tool.
#include "../../themecompiler/themepackage.cpp"

#include "testprofile.h"

#include <QtTest>

#include <QDir>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Comparing the written size catches a short write, which would otherwise surface later as a
    // puzzling mismatch.
    QCOMPARE(file.write(content), qint64(content.size()));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same to the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder, as relative path -> content.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so that stray dot files show up in comparisons. Without the
    // FollowSymlinks flag the iterator does not descend into linked folders. Empty folders leave
    // no trace in the map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

QStringList recordPaths(const QString &package)
{
    QFile file(package);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    QStringList paths;
    // The block is read only to move the stream on to the next path; its content is dropped.
    while (!in.atEnd()) {
        QString path;
        QByteArray block;
        in >> path >> block;
        paths << path;
    }
    return paths;
}

// Builds one package record by hand with QDataStream: a QString as a 4-byte length and UTF-16
// text, then a QByteArray as a 4-byte length and its bytes. "/main.kss" has nine characters, so
// its path part takes 4 + 18 bytes. The block is stored exactly as given, which lets tests pass
// damaged ones.
QByteArray record(const QString &path, const QByteArray &block)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << path << block;
    return bytes;
}

} // namespace

// Calls ThemePackage directly on folders and packages below a temporary folder. Packages come
// either from compile() or from record(), which can also build ones that compile() would not
// write. Failures are checked by their exact error text as well as by the return value, and by
// looking at what is left on disk.
class ThemePackageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void recordLayout_data();
    void recordLayout();
    void recordOrderSkipsHiddenAndEmptyFolders();
    void roundTripIsByteIdentical();
    void emptyPackageIsRefused();
    void unpackedLimit_data();
    void unpackedLimit();
    void unpackedTotalIsCapped();
    void linkLoopEndsTheWalk();
    void compileErrors();
    void failedCompileLeavesNoPackage_data();
    void failedCompileLeavesNoPackage();

    void decompileErrors();
    void decompileReplacesNamedFilesOnly();
    void hostilePathsWriteNothingOutside_data();
    void hostilePathsWriteNothingOutside();
    void linkInDestinationIsNotFollowed();
    void truncatedPackageFails();
    void damagedBlockFails_data();
    void damagedBlockFails();

private:
    // Replaced in init(), which removes the old folder, so each data row begins with an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void ThemePackageTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Pins the package format to exact bytes. The expected bytes include compressed data, so these
// rows depend on the compression settings as well as on the record layout.
void ThemePackageTest::recordLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty file") << "main.kss" << QByteArray()
                                << QByteArray::fromHex("00000012002f006d00610069006e002e006b0073"
                                                       "00730000000400000000");
    QTest::newRow("small file") << "theme.info" << QByteArray("Name: T\n")
                                << QByteArray::fromHex("00000016002f007400680065006d0065002e0069"
                                                       "006e0066006f0000001400000008789cf34bcc4d"
                                                       "b55208e102000ba0023a");
}

void ThemePackageTest::recordLayout()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);

    writeFile(path("theme/") + name, content);
    ThemePackage package;
    QVERIFY(package.compile(path("theme"), path("out.kvthm")));
    // Hex makes a mismatch readable in the test log.
    QCOMPARE(readFile(path("out.kvthm")).toHex(), expected.toHex());
}

void ThemePackageTest::recordOrderSkipsHiddenAndEmptyFolders()
{
    writeFile(path("theme/theme.info"), "i");
    writeFile(path("theme/main.kss"), "m");
    writeFile(path("theme/Light/tabs/loading.png"), "l");
    writeFile(path("theme/dark/tabs/loading.png"), "t");
    writeFile(path("theme/dark/other/home.png"), "h");
    writeFile(path("theme/dark/Zeta.png"), "z");
    writeFile(path("theme/.hidden"), "x");
    writeFile(path("theme/.git/config"), "x");
    QVERIFY(QDir().mkpath(path("theme/empty/deeper")));

    ThemePackage package;
    QVERIFY(package.compile(path("theme"), path("out.kvthm")));
    // The order ignores case: sorted by character code, "Light" would come before "dark" and
    // "Zeta.png" before "other". The dot file, the dot folder and the folders without files have
    // no record at all.
    QCOMPARE(recordPaths(path("out.kvthm")),
        QStringList({ "/dark/other/home.png", "/dark/tabs/loading.png", "/dark/Zeta.png",
            "/Light/tabs/loading.png", "/main.kss", "/theme.info" }));
}

void ThemePackageTest::roundTripIsByteIdentical()
{
    QByteArray binary;
    // 70000 bytes that run through all 251 values from 0 to 250 again and again, zero bytes
    // included. The largest product, 69999 * 7919 = 554322081, still fits an int.
    for (int i = 0; i < 70000; ++i)
        binary.append(char((i * 7919) % 251));
    writeFile(path("theme/main.kss"), "QWidget { color: kcolor(text); }\n");
    writeFile(path("theme/theme.info"), "Name: Round\n");
    writeFile(path("theme/empty.txt"), QByteArray());
    writeFile(path("theme/dark/other/picture.png"), binary);
    // A space and non-ASCII letters in the path have to survive the trip too.
    writeFile(path("theme/light/a b/ünï.png"), "utf-16 names");

    ThemePackage package;
    QVERIFY(package.compile(path("theme"), path("out.kvthm")));
    QVERIFY2(
        package.decompile(path("out.kvthm"), path("back/deeper")), qPrintable(package.errorText()));
    // Comparing whole trees finds missing and changed files as well as extra ones. The
    // destination's parent folder did not exist before either.
    QCOMPARE(tree(path("back/deeper")), tree(path("theme")));
}

void ThemePackageTest::emptyPackageIsRefused()
{
    // A package without files would "install" nothing and report success;
    // the compiler does not write one and the unpacker refuses one.
    QVERIFY(QDir().mkpath(path("theme/only/folders")));
    ThemePackage package;
    QVERIFY(!package.compile(path("theme"), path("out.kvthm")));
    QCOMPARE(package.errorText(), QStringLiteral("The folder to compile holds no files."));
    QVERIFY(!QFile::exists(path("out.kvthm")));

    writeFile(path("empty.kvthm"), QByteArray());
    QVERIFY(!package.decompile(path("empty.kvthm"), path("dest")));
    QCOMPARE(package.errorText(), QStringLiteral("The theme package is empty."));
}

// The rows fit a limit of 100 times the package size, held between 1 MiB and 256 MiB. 10 KiB would
// give 1000 KiB and is raised to 1024 KiB; 2 MiB gives 200 MiB; 10 MiB would give 1000 MiB and is
// cut to 256 MiB.
void ThemePackageTest::unpackedLimit_data()
{
    QTest::addColumn<qint64>("packageSize");
    QTest::addColumn<qint64>("limit");

    const qint64 mib = 1024 * 1024;
    QTest::newRow("tiny package") << qint64(30) << mib;
    QTest::newRow("floor") << qint64(10 * 1024) << mib;
    QTest::newRow("multiple") << 2 * mib << 200 * mib;
    QTest::newRow("ceiling") << 10 * mib << 256 * mib;
}

void ThemePackageTest::unpackedLimit()
{
    QFETCH(qint64, packageSize);
    QFETCH(qint64, limit);
    QCOMPARE(ThemePackage::unpackedLimit(packageSize), limit);
}

void ThemePackageTest::unpackedTotalIsCapped()
{
    // Three files of zeros: each compresses to a few kilobytes, together
    // they would unpack to 3 MiB from a package of about 10 KiB.
    const QByteArray zeros(1024 * 1024, '\0');
    const QByteArray packed = record("/a.png", qCompress(zeros))
        + record("/b.png", qCompress(zeros)) + record("/c.png", qCompress(zeros));
    QVERIFY(packed.size() < 100 * 1024);
    writeFile(path("bomb.kvthm"), packed);

    ThemePackage package;
    QVERIFY(!package.decompile(path("bomb.kvthm"), path("dest")));
    // The limit comes from the size of the package, and one this small gets the lowest limit, 1
    // MiB.
    QCOMPARE(package.errorText(),
        QStringLiteral("The theme package unpacks to more than 1 MiB; it is damaged or not a theme."));
    // Stopped before the file that passes the limit.
    QVERIFY(QFile::exists(path("dest/a.png")));
    // a.png is exactly 1 MiB and just fits, so the limit itself is still allowed; b.png would
    // bring the total to 2 MiB.
    QVERIFY(!QFile::exists(path("dest/b.png")));
    QVERIFY(!QFile::exists(path("dest/c.png")));

    // The same content in a package big enough for it unpacks.
    const QByteArray noise = [] {
        QByteArray bytes(40 * 1024, '\0');
        // A fixed seed gives the same bytes on each run. The noise hardly compresses, so the
        // package grows past 40 KiB and its limit to about 4000 KiB, above the 3072 + 40 KiB it
        // unpacks to.
        quint32 state = 12345;
        for (char &byte : bytes) {
            state = state * 1103515245 + 12345;
            // The high byte is taken because the low bits of such a generator repeat after short
            // periods.
            byte = char(state >> 24);
        }
        return bytes;
    }();
    writeFile(path("big.kvthm"), packed + record("/noise.png", qCompress(noise)));
    QVERIFY2(package.decompile(path("big.kvthm"), path("dest2")), qPrintable(package.errorText()));
    QCOMPARE(readFile(path("dest2/c.png")), zeros);
}

void ThemePackageTest::linkLoopEndsTheWalk()
{
    writeFile(path("theme/dark/a.png"), "a");
    // The link leads from inside the theme back to its top, so following it without a check would
    // yield /dark/loop/dark/loop and so on.
    QVERIFY(QFile::link(path("theme"), path("theme/dark/loop")));

    ThemePackage package;
    QVERIFY(package.compile(path("theme"), path("out.kvthm")));
    // The file has to appear once, without a second copy reached through the link.
    QCOMPARE(recordPaths(path("out.kvthm")), QStringList({ "/dark/a.png" }));
}

void ThemePackageTest::compileErrors()
{
    writeFile(path("afile"), "x");
    writeFile(path("theme/main.kss"), "x");

    // One object serves all the calls, so errorText() has to describe the latest failure rather
    // than an earlier one.
    ThemePackage package;
    QVERIFY(!package.compile(path("missing"), path("a.kvthm")));
    QCOMPARE(package.errorText(), QStringLiteral("The folder to compile doesn't exist."));
    QVERIFY(!package.compile(path("afile"), path("b.kvthm")));
    QCOMPARE(package.errorText(), QStringLiteral("The folder to compile doesn't exist."));
    QVERIFY(!QFile::exists(path("a.kvthm")) && !QFile::exists(path("b.kvthm")));

    // A path below a regular file cannot be created by any user, which makes this failure
    // independent of permissions.
    QVERIFY(!package.compile(path("theme"), path("afile/c.kvthm")));
    QCOMPARE(package.errorText(), QStringLiteral("The destination file can't be open."));
}

void ThemePackageTest::failedCompileLeavesNoPackage_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("error");
    // A theme file whose reading fails half way through the walk, for any
    // user, the super-user included: the process's own memory at address 0.
    QTest::newRow("unreadable theme file") << "old.kvthm"
                                           << "Failed to read b.png";
    // The unreadable b.png is in the theme for this row too, yet the destination is what gets
    // reported: it has to be opened before the theme files are read.
    QTest::newRow("destination under a file") << "afile/new.kvthm"
                                              << "The destination file can't be open.";
}

void ThemePackageTest::failedCompileLeavesNoPackage()
{
    QFETCH(QString, destination);
    QFETCH(QString, error);
    writeFile(path("theme/main.kss"), "m");
    writeFile(path("theme/dark/a.png"), "a");
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path("theme/dark/b.png")));
    // Stands at the destination of the first row. It has to survive unchanged, so a new package
    // may replace it only once it is complete.
    writeFile(path("old.kvthm"), "an older package");
    writeFile(path("afile"), "a file, not a folder");

    ThemePackage package;
    QVERIFY(!package.compile(path("theme"), path(destination)));
    QCOMPARE(package.errorText(), error);
    QCOMPARE(readFile(path("old.kvthm")), QByteArray("an older package"));
    QCOMPARE(readFile(path("afile")), QByteArray("a file, not a folder"));
    // Nothing else was left beside them.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "afile", "old.kvthm", "theme" }));
}

void ThemePackageTest::decompileErrors()
{
    writeFile(path("afile"), "x");
    // A valid package, so the failures that use it below can only come from the destination.
    writeFile(path("good.kvthm"), record("/main.kss", qCompress(QByteArray("m"))));

    ThemePackage package;
    QVERIFY(!package.decompile(path("missing.kvthm"), path("dest")));
    QCOMPARE(package.errorText(), QStringLiteral("Sources to decompile don't exists."));
    // The source has to be checked before the destination folder is created.
    QVERIFY(!QFile::exists(path("dest")));

    QVERIFY(!package.decompile(path("good.kvthm"), path("afile/dest")));
    QCOMPARE(
        package.errorText(), QStringLiteral("Can't create folder to receive decompiled files"));
    // No destination at all is refused with the same message instead of unpacking into the working
    // folder.
    QVERIFY(!package.decompile(path("good.kvthm"), QString()));
    QCOMPARE(
        package.errorText(), QStringLiteral("Can't create folder to receive decompiled files"));
}

// Unpacking into an existing folder overwrites the files named in the package, adds new ones and
// leaves the others alone.
void ThemePackageTest::decompileReplacesNamedFilesOnly()
{
    writeFile(path("dest/main.kss"), "old sheet");
    writeFile(path("dest/user.png"), "kept");
    writeFile(path("new.kvthm"),
        record("/main.kss", qCompress(QByteArray("new sheet")))
            + record("/dark/tabs/loading.png", qCompress(QByteArray("png"))));

    ThemePackage package;
    QVERIFY(package.decompile(path("new.kvthm"), path("dest")));
    QCOMPARE(readFile(path("dest/main.kss")), QByteArray("new sheet"));
    QCOMPARE(readFile(path("dest/user.png")), QByteArray("kept"));
    QCOMPARE(readFile(path("dest/dark/tabs/loading.png")), QByteArray("png"));
}

void ThemePackageTest::hostilePathsWriteNothingOutside_data()
{
    QTest::addColumn<QString>("recordPath");

    QTest::newRow("parent") << "/../evil.txt";
    QTest::newRow("parent without slash") << "../evil.txt";
    QTest::newRow("parent deeper") << "/dark/../../evil.txt";
    QTest::newRow("parent at the end") << "/dark/..";
    QTest::newRow("current folder") << "/./evil.txt";
    QTest::newRow("absolute after slash") << "//tmp/evil.txt";
    QTest::newRow("empty component") << "/dark//evil.txt";
    QTest::newRow("trailing slash") << "/dark/";
    // A backslash is an ordinary character in Unix file names but separates folders on Windows;
    // the record is refused on either.
    QTest::newRow("backslash parent") << "/..\\evil.txt";
    // System calls end a path at the first NUL, so the file created would not have the name that
    // was checked.
    QTest::newRow("nul") << QString("/evil") + QChar(0) + ".txt";
    QTest::newRow("empty") << "";
    QTest::newRow("slash only") << "/";
}

void ThemePackageTest::hostilePathsWriteNothingOutside()
{
    QFETCH(QString, recordPath);

    // A good record first: it is written, then the bad one stops the unpacking.
    writeFile(path("bad.kvthm"),
        record("/main.kss", qCompress(QByteArray("m")))
            + record(recordPath, qCompress(QByteArray("evil"))));
    // The destination lies two levels down, so a path that climbs out of it by one still ends
    // inside the temporary folder, where tree() finds it.
    QVERIFY(QDir().mkpath(path("themes/dest")));
    const QMap<QString, QByteArray> before = tree(m_dir->path());

    ThemePackage package;
    QVERIFY(!package.decompile(path("bad.kvthm"), path("themes/dest")));
    QCOMPARE(package.errorText(), QStringLiteral("Failed to write decompiled files."));

    QMap<QString, QByteArray> after = tree(m_dir->path());
    // take() removes the one expected file from the map, and what remains has to equal the state
    // before. Had the file been missing, take() would return an empty array and fail here.
    QCOMPARE(after.take("themes/dest/main.kss"), QByteArray("m"));
    QCOMPARE(after, before);
}

void ThemePackageTest::linkInDestinationIsNotFollowed()
{
    QVERIFY(QDir().mkpath(path("outside")));
    QVERIFY(QDir().mkpath(path("dest")));
    // Two kinds of link are tried: a folder on the way to the file, and the target file itself.
    QVERIFY(QFile::link(path("outside"), path("dest/dark")));
    writeFile(path("outside/file.png"), "mine");
    QVERIFY(QFile::link(path("outside/file.png"), path("dest/main.kss")));

    writeFile(path("folder.kvthm"), record("/dark/file.png", qCompress(QByteArray("evil"))));
    writeFile(path("file.kvthm"), record("/main.kss", qCompress(QByteArray("evil"))));

    ThemePackage package;
    QVERIFY(!package.decompile(path("folder.kvthm"), path("dest")));
    QVERIFY(!package.decompile(path("file.kvthm"), path("dest")));
    QCOMPARE(package.errorText(), QStringLiteral("Failed to write decompiled files."));
    // The linked file keeps its old content, and nothing was added beside it.
    QCOMPARE(tree(path("outside")), (QMap<QString, QByteArray> { { "file.png", "mine" } }));
}

void ThemePackageTest::truncatedPackageFails()
{
    writeFile(path("theme/main.kss"), QByteArray(3000, 'k'));
    writeFile(path("theme/theme.info"), "Name: Cut\n");
    ThemePackage package;
    QVERIFY(package.compile(path("theme"), path("whole.kvthm")));
    const QByteArray whole = readFile(path("whole.kvthm"));
    // Has to match the first record compile() writes, with main.kss ahead of theme.info and the
    // same compression, because the loop skips exactly this length.
    const int firstRecord = record("/main.kss", qCompress(QByteArray(3000, 'k'))).size();

    // The format has no trailer, so a cut between two records reads as a
    // shorter package; a cut anywhere inside a record must not.
    for (int size = 1; size < whole.size(); ++size) {
        if (size == firstRecord)
            continue;
        writeFile(path("cut.kvthm"), whole.left(size));
        QVERIFY2(
            !package.decompile(path("cut.kvthm"), path("dest")), qPrintable(QString::number(size)));
        QCOMPARE(package.errorText(), QStringLiteral("Failed to read compiled file."));
    }
}

void ThemePackageTest::damagedBlockFails_data()
{
    QTest::addColumn<QByteArray>("block");

    // qCompress() puts the unpacked size in front of the zlib stream as four big-endian bytes. The
    // damaged blocks below each change one part of this.
    const QByteArray good = qCompress(QByteArray("some style sheet text"));
    QByteArray wrongSize = good;
    // Byte 3 is the lowest byte of the size: the 21 characters of text are announced as 22.
    wrongSize[3] = char(wrongSize[3] + 1);
    QByteArray garbage = good;
    // Offset 6 lies past the four size bytes and the two bytes of the zlib header, so the
    // compressed data itself is damaged.
    garbage.replace(6, 4, "XXXX");
    QByteArray bomb = good;
    // Only the announced size is changed, to one byte over the limit; the stream behind it is
    // still the short one.
    qToBigEndian<quint32>(ThemePackage::MaximumFileSize + 1, bomb.data());

    QTest::newRow("no size") << QByteArray();
    // The length is given explicitly because the literal would otherwise end at its first NUL.
    QTest::newRow("short size") << QByteArray("\0\0\0", 3);
    QTest::newRow("size without stream") << QByteArray("\0\0\0\x05", 4);
    QTest::newRow("wrong size") << wrongSize;
    QTest::newRow("corrupt stream") << garbage;
    QTest::newRow("too large") << bomb;
}

void ThemePackageTest::damagedBlockFails()
{
    QFETCH(QByteArray, block);
    writeFile(path("bad.kvthm"), record("/main.kss", block));
    ThemePackage package;
    QVERIFY(!package.decompile(path("bad.kvthm"), path("dest")));
    QCOMPARE(package.errorText(), QStringLiteral("Failed to read compiled file."));
    // A damaged block may not leave an empty or partial file behind either.
    QVERIFY(!QFile::exists(path("dest/main.kss")));
}

KV_TEST_CORE_MAIN(ThemePackageTest)
#include "tst_themepackage.moc"
