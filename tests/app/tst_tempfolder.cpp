/*
 * Checks which folder DataPaths hands out as Temp when the expected name is free, already the
 * user's own, or taken by something else. cases() starts this same executable once per row and
 * passes the row's scenario in an environment variable. In the child, scenario() reads it,
 * prepares the name, asks for the path and inspects what is on disk. The child's exit code carries
 * the verdict back, and its output becomes the failure text.
 */
#include "testprofile.h"

#include "app/datapaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Kv::DataPaths;

// The temporary folder has a predictable name in the shared temporary
// folder. Each case prepares that name before the folder table is built,
// which happens once per process, so every case runs in a child process of
// this test.
class TempFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cases_data();
    void cases();
    void scenario();
};

static const char s_scenarioVariable[] = "KV_TEMP_FOLDER_SCENARIO";

void TempFolderTest::cases_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("fresh") << "fresh";
    QTest::newRow("own folder open to others") << "loose";
    QTest::newRow("link planted") << "link";
    QTest::newRow("file planted") << "file";
    QTest::newRow("folder of another user") << "foreign";
}

void TempFolderTest::cases()
{
    QFETCH(QString, scenario);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(s_scenarioVariable), scenario);
    // Fixes the user part of the folder name, so that scenario() can prepare "kelvra-kvtest" in
    // advance.
    env.insert(QStringLiteral("USER"), QStringLiteral("kvtest"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The argument makes Qt Test run that one slot; without it the child would run cases() too and
    // start children of its own.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("scenario") });
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(
        child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

// Uses lstat so that a link reports itself and not its target. A failure gives 0, which matches no
// file type.
static mode_t modeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

void TempFolderTest::scenario()
{
    const QString scenario = qEnvironmentVariable(s_scenarioVariable);
    if (scenario.isEmpty())
        QSKIP("Runs in a child process of the test cases");

    const QString wanted = QDir::tempPath() + QStringLiteral("/kelvra-kvtest");
    const QString elsewhere = QDir::tempPath() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    // These flags add up to 0705, not the 0700 wanted for the real folder, so a mode change made
    // through the planted link shows up in the last checks.
    QFile::setPermissions(elsewhere,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther);
    bool expectFallback = true;

    if (scenario == QLatin1String("fresh")) {
        expectFallback = false;
    } else if (scenario == QLatin1String("loose")) {
        QVERIFY(QDir().mkpath(wanted));
        // Set by chmod because the umask would trim the mode given at creation.
        QVERIFY(::chmod(QFile::encodeName(wanted).constData(), 0777) == 0);
        expectFallback = false;
    } else if (scenario == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, wanted));
    } else if (scenario == QLatin1String("file")) {
        QFile file(wanted);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (scenario == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("Giving a folder to another user needs root");
        QVERIFY(QDir().mkpath(wanted));
        QVERIFY(::chown(QFile::encodeName(wanted).constData(), 65534, 65534) == 0);
    } else {
        QFAIL("Unknown scenario");
    }

    // Has to be registered before path() is called; the test also fails if the warning never
    // comes.
    if (expectFallback)
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("is not a folder owned by this user"));

    const QString temp = DataPaths::path(DataPaths::Temp);
    if (expectFallback) {
        QVERIFY(temp != wanted);
        QVERIFY(temp.startsWith(QDir::tempPath() + QStringLiteral("/kelvra-")));
    } else {
        QCOMPARE(temp, wanted);
    }

    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(temp).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    // The mask drops the file type bits: 040700 becomes 0700.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));

    // What someone else planted is left as it was.
    QCOMPARE(modeOf(elsewhere) & 0777, mode_t(0705));
    if (scenario == QLatin1String("link"))
        QVERIFY(S_ISLNK(modeOf(wanted)));
}

KV_TEST_CORE_MAIN(TempFolderTest)
#include "tst_tempfolder.moc"
