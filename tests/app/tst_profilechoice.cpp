#include "filebytes.h"
#include "testprofile.h"

#include "app/datapaths.h"
#include "app/profilemanager.h"
#include "app/sqldatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using Kv::DataPaths;
using Kv::ProfileManager;

// Which profile a start chooses. A process chooses its profile once, so
// every case runs in a child process of this test, on a fresh configuration
// folder.
class ProfileChoiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();

private:
    void runChoice();
};

static const char s_childVariable[] = "KV_PROFILE_CHOICE_CHILD";

void ProfileChoiceTest::choice_data()
{
    QTest::addColumn<QString>(
        "startProfile"); // empty: the profiles file as made at the first start
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");

    QTest::newRow("start profile") << ""
                                   << ""
                                   << "default"
                                   << "";
    QTest::newRow("new profile named on the command line") << ""
                                                           << "fresh"
                                                           << "fresh"
                                                           << "";
    QTest::newRow("start profile that does not exist yet") << "Work"
                                                           << ""
                                                           << "Work"
                                                           << "";
    QTest::newRow("command line wins") << "Work"
                                       << "other"
                                       << "other"
                                       << "";
    QTest::newRow("command-line name outside the profiles") << ""
                                                            << "../escape"
                                                            << "default"
                                                            << "Ignoring the profile name";
    QTest::newRow("hidden command-line name") << "Work"
                                              << ".hidden"
                                              << "Work"
                                              << "Ignoring the profile name";
    QTest::newRow("start profile outside the profiles") << "../../escape"
                                                        << ""
                                                        << "default"
                                                        << "is not a plain folder name";
}

void ProfileChoiceTest::choice()
{
    if (qEnvironmentVariableIsSet(s_childVariable)) {
        runChoice();
        return;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(s_childVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("choice:") + QString::fromUtf8(QTest::currentDataTag()) });
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(
        child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("Totals: 3 passed"), output.constData());
}

void ProfileChoiceTest::runChoice()
{
    QFETCH(QString, startProfile);
    QFETCH(QString, commandLine);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    const QString config = DataPaths::path(DataPaths::UserData);
    const QString profiles = DataPaths::path(DataPaths::Profiles);
    const QString profilesFile = profiles + QStringLiteral("/profiles.ini");
    // The usual mask, which leaves new folders readable by every user.
    ::umask(022);
    const bool profileIsNew = !QFileInfo::exists(profiles + QLatin1Char('/') + expected);
    ProfileManager::initConfigDir();
    if (!startProfile.isEmpty()) {
        QFile file(profilesFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Profiles]\nstartProfile=\"" + startProfile.toUtf8() + "\"\n");
    }
    const QByteArray profilesBefore = readBytes(profilesFile);

    // A box would block the start: note and close any.
    QStringList boxes;
    QTimer boxCloser;
    connect(&boxCloser, &QTimer::timeout, this, [&boxes] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            boxes << box->windowTitle();
            box->close();
        }
    });
    boxCloser.start(20);

    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    ProfileManager manager;
    manager.initCurrentProfile(commandLine);

    const QString profile = profiles + QLatin1Char('/') + expected;
    QCOMPARE(ProfileManager::currentProfile(), expected);
    QCOMPARE(DataPaths::currentProfilePath(), profile);
    QVERIFY(boxes.isEmpty());
    QCOMPARE(readBytes(profilesFile), profilesBefore);

    QCOMPARE(
        readBytes(profile + QStringLiteral("/browsedata.db")), readBytes(":/data/browsedata.db"));
    QCOMPARE(QFile::permissions(profile + QStringLiteral("/browsedata.db")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(readBytes(profile + QStringLiteral("/version")), QByteArray("1.17.14"));
    QVERIFY(QFileInfo(profile + QStringLiteral("/sessions")).isDir());
    // A profile folder made at the first start or for this one is the
    // owner's alone.
    if (profileIsNew)
        QCOMPARE(QFile::permissions(profile),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                | QFile::WriteUser | QFile::ExeUser);
    QVERIFY(Kv::SqlDatabase::instance()->database().isOpen());

    // Nothing was made outside the profiles folder.
    QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("profiles") });
    QVERIFY(!QFileInfo::exists(config + QStringLiteral("/../escape")));
    QStringList expectedProfiles { QStringLiteral("default") };
    if (expected != QLatin1String("default"))
        expectedProfiles << expected;
    QCOMPARE(ProfileManager::availableProfiles(), expectedProfiles);
}

KV_TEST_MAIN(ProfileChoiceTest)
#include "tst_profilechoice.moc"
