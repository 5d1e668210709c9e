#include "filebytes.h"
#include "testprofile.h"

#include "app/datapaths.h"
#include "app/profilemanager.h"
#include "app/sqldatabase.h"
#include "app/startprofile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QTimer>
#include <QtTest>

#include <algorithm>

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

namespace {

const QString s_damagedFile = QStringLiteral("Kelvra: Damaged profiles file");
const QString s_profileNotFound = QStringLiteral("Kelvra: Start profile not found");
const QString s_cannotBeOpened = QStringLiteral("Kelvra: Profile cannot be opened");
const QByteArray s_workBookmarks = "the bookmarks of work";

QByteArray startProfileLine(const QByteArray &name)
{
    return "[Profiles]\nstartProfile=\"" + name + "\"\n";
}

} // namespace

void ProfileChoiceTest::choice_data()
{
    // Null: the profiles file as made at the first start.
    QTest::addColumn<QByteArray>("profilesFile");
    QTest::addColumn<QString>("commandLine");
    // A profile "work" with its own bookmarks is there before the start.
    QTest::addColumn<bool>("withWork");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");
    // The title of what the person is told; empty: nothing.
    QTest::addColumn<QString>("told");
    // A file of the person's in the profiles folder, by this name.
    QTest::addColumn<QString>("fileInItsPlace");

    QTest::newRow("start profile") << QByteArray() << "" << false << "default"
                                   << ""
                                   << "" << QString();
    QTest::newRow("new profile named on the command line")
        << QByteArray() << "fresh" << false << "fresh"
        << ""
        << "" << QString();
    // Made anew as the file asks, and said: the other profiles keep the
    // person's data.
    QTest::newRow("start profile that does not exist yet")
        << startProfileLine("Work") << "" << false << "Work"
        << "does not exist" << s_profileNotFound << QString();
    QTest::newRow("command line wins") << startProfileLine("Work") << "other" << false << "other"
                                       << ""
                                       << "" << QString();
    QTest::newRow("command-line name outside the profiles")
        << QByteArray() << "../escape" << false << "default"
        << "Ignoring the profile name"
        << "" << QString();
    QTest::newRow("hidden command-line name")
        << startProfileLine("work") << ".hidden" << true << "work"
        << "Ignoring the profile name"
        << "" << QString();
    QTest::newRow("start profile outside the profiles")
        << startProfileLine("../../escape") << "" << false << "default"
        << "is not a plain folder name" << s_damagedFile << QString();
    QTest::newRow("start profile with a slash")
        << startProfileLine("work/../work") << "" << true << "default"
        << "is not a plain folder name" << s_damagedFile << QString();

    // Damaged files: the lines that read count.
    QTest::newRow("profiles.ini with a damaged line")
        << QByteArray("[Profiles]\nthis line does not read\nstartProfile=\"work\"\n") << "" << true
        << "work"
        << "line 2" << s_damagedFile << QString();
    QTest::newRow("garbage around a readable startProfile")
        << QByteArray("\x89PNG\r\n\x1a\n\x00\x00 bin\xff\xfe\n[Profiles]\nstartProfile=work\n"
                      "\x00\x01\x02 tail \xff",
               56)
        << "" << true << "work"
        << "line 1" << s_damagedFile << QString();
    QTest::newRow("profiles.ini with nothing readable")
        << QByteArray("\x00\x13\x8f\xee garbage \xff\x01\n\x7f\xfe\xfd", 19) << "" << true
        << "default"
        << "names no start profile" << s_damagedFile << QString();
    QTest::newRow("profiles.ini cut short")
        << QByteArray("[Profiles]\nstartProfile=\"wo") << "" << true << "default"
        << "quotes that are never closed" << s_damagedFile << QString();
    QTest::newRow("empty profiles.ini") << QByteArray("") << "" << true << "default"
                                        << "names no start profile" << s_damagedFile << QString();

    // Odd names: the system cuts a name at a NUL ("a" would be made), and a
    // folder name has a longest length.
    QTest::newRow("start profile with a NUL")
        << QByteArray("[Profiles]\nstartProfile=a\\0b\n") << "" << true << "default"
        << "is not a plain folder name" << s_damagedFile << QString();
    QTest::newRow("start profile with a control character")
        << QByteArray("[Profiles]\nstartProfile=wo\\x1rk\n") << "" << true << "default"
        << "is not a plain folder name" << s_damagedFile << QString();
    QTest::newRow("start profile longer than a folder name")
        << startProfileLine(QByteArray(256, 'n')) << "" << true << "default"
        << "is not a plain folder name" << s_damagedFile << QString();
    QTest::newRow("command-line name with a control character")
        << startProfileLine("work") << "wo\x01rk" << true << "work"
        << "Ignoring the profile name"
        << "" << QString();
    // The start profile's folder cannot be made: the start goes on with
    // "default" and says why; the file still names the start profile, to be
    // used again once its folder is repaired.
    QTest::newRow("start profile with a file in its place")
        << startProfileLine("work") << "" << false << "default"
        << "cannot be made" << s_cannotBeOpened << QStringLiteral("work");
    // The settings object reads a section whose header is never closed.
    QTest::newRow("section header never closed")
        << QByteArray("[Profiles\nstartProfile=work\n") << "" << true << "work"
        << "line 1" << s_damagedFile << QString();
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
    QFETCH(QByteArray, profilesFile);
    QFETCH(QString, commandLine);
    QFETCH(bool, withWork);
    QFETCH(QString, expected);
    QFETCH(QString, warning);
    QFETCH(QString, told);
    QFETCH(QString, fileInItsPlace);

    const QString config = DataPaths::path(DataPaths::UserData);
    const QString profiles = DataPaths::path(DataPaths::Profiles);
    const QString profilesPath = profiles + QStringLiteral("/profiles.ini");
    // The usual mask, which leaves new folders readable by every user.
    ::umask(022);
    ProfileManager::initConfigDir();
    if (withWork) {
        QCOMPARE(ProfileManager::createProfile(QStringLiteral("work")), 0);
        QVERIFY(writeBytes(profiles + QStringLiteral("/work/bookmarks.json"), s_workBookmarks));
    }
    const bool profileIsNew = !QFileInfo::exists(profiles + QLatin1Char('/') + expected);
    const QByteArray personsFile = "a file of the person's";
    if (!fileInItsPlace.isEmpty())
        QVERIFY(writeBytes(profiles + QLatin1Char('/') + fileInItsPlace, personsFile));
    if (!profilesFile.isNull())
        QVERIFY(writeBytes(profilesPath, profilesFile));
    const QByteArray profilesBefore = readBytes(profilesPath);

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

    // The launcher decides first and makes nothing: the start may yet end
    // before it opens a profile. The application goes by that decision.
    const auto entries = [&profiles] {
        return QDir(profiles).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList entriesBefore = entries();
    Kv::StartProfile::choose(profiles, commandLine).keep();
    QCOMPARE(entries(), entriesBefore);

    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    ProfileManager manager;
    manager.initCurrentProfile(commandLine);

    const QString profile = profiles + QLatin1Char('/') + expected;
    QCOMPARE(ProfileManager::currentProfile(), expected);
    QCOMPARE(DataPaths::currentProfilePath(), profile);
    QVERIFY(boxes.isEmpty());

    // Said without stopping the start; the damaged file is kept aside as it
    // was, and the lines that read, naming the profile opened, replace it.
    QStringList shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible()) {
            shown << box->windowTitle();
            QVERIFY2(box->text().contains(QLatin1Char('"') + expected + QLatin1Char('"')),
                qPrintable(box->text()));
        }
    }
    QCOMPARE(shown, told.isEmpty() ? QStringList() : QStringList { told });
    const QString kept = profiles + QStringLiteral("/profiles-corrupt.ini");
    if (told == s_damagedFile) {
        QCOMPARE(readBytes(kept), profilesBefore);
        QCOMPARE(QSettings(profilesPath, QSettings::IniFormat)
                     .value(QStringLiteral("Profiles/startProfile"))
                     .toString(),
            expected);
        QCOMPARE(QFile::permissions(profilesPath),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    } else {
        QVERIFY(!QFileInfo::exists(kept));
        QCOMPARE(readBytes(profilesPath), profilesBefore);
    }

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
    if (withWork)
        QCOMPARE(readBytes(profiles + QStringLiteral("/work/bookmarks.json")), s_workBookmarks);
    if (!fileInItsPlace.isEmpty())
        QCOMPARE(readBytes(profiles + QLatin1Char('/') + fileInItsPlace), personsFile);

    // Nothing was made outside the profiles folder.
    QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("profiles") });
    QVERIFY(!QFileInfo::exists(config + QStringLiteral("/../escape")));
    QStringList expectedProfiles { QStringLiteral("default"), expected };
    if (withWork)
        expectedProfiles << QStringLiteral("work");
    expectedProfiles.removeDuplicates();
    std::sort(expectedProfiles.begin(), expectedProfiles.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(ProfileManager::availableProfiles(), expectedProfiles);
}

KV_TEST_MAIN(ProfileChoiceTest)
#include "tst_profilechoice.moc"
