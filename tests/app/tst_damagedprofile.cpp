#include "app/application.h"
#include "app/datapaths.h"
#include "app/restoredata.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "filebytes.h"
#include "signalwaiter.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSqlQuery>
#include <QtTest>

// The browser started on a profile whose settings, session, bookmarks and
// database files are damaged, from a damaged profiles file: it starts, keeps
// every damaged file aside, says so once for each, and keeps everything that
// still read.
namespace {

QString profileDir()
{
    return TestProfile::configDir() + QStringLiteral("/profiles/default");
}

const QByteArray s_settings
    = QByteArray("installed=true\n[Settings]\nafterLaunch=2\n[Web-Settings]\nDoNotTrack=true\n")
    + QByteArray("x=@Variant(\0\0\0\x0b\x60\0\0\0)\n", 21) + "[Brow";

// A line of binary junk before the start profile.
const QByteArray s_profiles = QByteArray("[Profiles]\n\x01\xfe junk\nstartProfile=default\n");

const QByteArray s_bookmarks = "{\"roots\": {\"other\": {\"children\": [{\"type\": \"url\"";
const QByteArray s_keptBookmarks = "kept from an earlier start";

Kv::WebTab::SavedTab savedTab(const QString &url)
{
    Kv::WebTab::SavedTab tab;
    tab.url = QUrl(url);
    tab.title = url;
    return tab;
}

// One window of two tab spaces with two tabs each; the second space's
// current tab is -1, as a damaged save leaves it.
QByteArray sessionBytes()
{
    Kv::TabsSpaceSplitter::SavedTabsSpace left;
    left.tabs
        = { savedTab(QStringLiteral("about:blank#1")), savedTab(QStringLiteral("about:blank#2")) };
    left.currentTab = 0;
    Kv::TabsSpaceSplitter::SavedTabsSpace right = left;
    right.x = 1;
    right.tabs
        = { savedTab(QStringLiteral("about:blank#3")), savedTab(QStringLiteral("about:blank#4")) };
    right.currentTab = -1;
    Kv::BrowserWindow::SavedWindow window;
    window.tabsSpaces = { left, right };
    Kv::RestoreData data;
    data.windows = { window };
    return data.sessionFileBytes();
}

} // namespace

class DamagedProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAndKeepsWhatRead();
};

void DamagedProfileTest::startsAndKeepsWhatRead()
{
    auto *app = Kv::Application::instance();
    QVERIFY(!app->isClosing());
    Kv::BrowserWindow *window = app->getWindow();
    QVERIFY(window);

    // Every tab of the session came back, in both spaces.
    QVERIFY(waitFor([window] { return window->tabsSpaceSplitter()->count() == 2; }));
    QCOMPARE(window->tabWidget(0)->count() + window->tabWidget(1)->count(), 4);

    // The settings that read are in use; the file as it was is kept aside.
    QCOMPARE(Kv::Settings().value(QStringLiteral("Web-Settings/DoNotTrack")).toBool(), true);
    QCOMPARE(readBytes(profileDir() + QStringLiteral("/settings-corrupt.ini")), s_settings);
    QCOMPARE(readBytes(profileDir() + QStringLiteral("/session-damaged.dat")), sessionBytes());
    QVERIFY(QFile::exists(profileDir() + QStringLiteral("/browsedata-damaged.db")));
    // A copy kept from an earlier damage stays; this one gets the next name.
    QCOMPARE(readBytes(profileDir() + QStringLiteral("/bookmarks.json.old")), s_keptBookmarks);
    QCOMPARE(readBytes(profileDir() + QStringLiteral("/bookmarks.json.old.1")), s_bookmarks);
    const QString profiles = TestProfile::configDir() + QStringLiteral("/profiles");
    QCOMPARE(readBytes(profiles + QStringLiteral("/profiles-corrupt.ini")), s_profiles);
    QCOMPARE(readBytes(profiles + QStringLiteral("/profiles.ini")),
        QByteArray("[Profiles]\nstartProfile=default\n"));
    QSqlQuery query(Kv::SqlDatabase::instance()->database());
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM history")));

    // Told once for each file, without stopping the start, above the window
    // (a child window of it, shown once it is on screen), never behind it.
    QVERIFY(waitFor([window] { return window->isVisible(); }));
    QStringList titles;
    QVERIFY(waitFor([&titles] {
        titles.clear();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                titles << box->windowTitle();
        }
        return titles.size() >= 5;
    }));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
            QVERIFY(!box->isModal());
            QCOMPARE(box->parentWidget(), window);
        }
    }
    titles.sort();
    QCOMPARE(titles,
        (QStringList { "Kelvra: Damaged bookmarks", "Kelvra: Damaged browsing data",
            "Kelvra: Damaged profiles file", "Kelvra: Damaged session",
            "Kelvra: Damaged settings" }));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();

    if (!QDir().mkpath(profileDir())
        || !writeBytes(
            TestProfile::configDir() + QStringLiteral("/profiles/profiles.ini"), s_profiles)
        || !writeBytes(
            profileDir() + QStringLiteral("/version"), Kv::Application::currentVersion.toUtf8())
        || !writeBytes(profileDir() + QStringLiteral("/settings.ini"), s_settings)
        || !writeBytes(profileDir() + QStringLiteral("/session.dat"), sessionBytes())
        || !writeBytes(profileDir() + QStringLiteral("/browsedata.db"), QByteArray())
        || !writeBytes(profileDir() + QStringLiteral("/bookmarks.json"), s_bookmarks)
        || !writeBytes(profileDir() + QStringLiteral("/bookmarks.json.old"), s_keptBookmarks))
        return 1;

    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<DamagedProfileTest>(argc, argv);
}

#include "tst_damagedprofile.moc"
