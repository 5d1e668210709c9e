/*
 * Checks which files are taken for the remains of an interrupted save and that cleaning a profile
 * removes just those. A leftover has the name of a file the program saves, then a dot and six
 * letters in mixed case. The name rule is tested first on plain strings, then in a real temporary
 * folder, where place and kind of entry count too.
 */
#include "app/saveleftovers.h"

#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Kv::SaveLeftovers;

// What saves cut short leave in the profile, and what must stay.
class SaveLeftoversTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leftoverNames_data();
    void leftoverNames();
    void profileKeepsAllButLeftovers();
};

// The rows that differ from a leftover in one point mark the limits of the rule: five or seven
// letters, a digit among them, or six letters all in one case, as in backup and BACKUP. The
// pattern may hold a wildcard, so *.txt covers easylist.txt.
void SaveLeftoversTest::leftoverNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("leftover");

    QTest::newRow("session") << "session.dat.qWeRtY" << "session.dat" << true;
    QTest::newRow("list") << "easylist.txt.AbCdeF" << "*.txt" << true;
    QTest::newRow("the file itself") << "session.dat" << "session.dat" << false;
    QTest::newRow("another file") << "notes.dat.qWeRtY" << "session.dat" << false;
    QTest::newRow("a word") << "bookmarks.json.backup" << "bookmarks.json" << false;
    QTest::newRow("a word in capitals") << "bookmarks.json.BACKUP" << "bookmarks.json" << false;
    QTest::newRow("digits") << "session.dat.q1eRtY" << "session.dat" << false;
    QTest::newRow("five letters") << "session.dat.qWeRt" << "session.dat" << false;
    QTest::newRow("seven letters") << "session.dat.qWeRtYu" << "session.dat" << false;
    QTest::newRow("old copy") << "bookmarks.json.old" << "bookmarks.json" << false;
    QTest::newRow("lock") << "settings.ini.lock" << "settings.ini" << false;
}

void SaveLeftoversTest::leftoverNames()
{
    QFETCH(QString, fileName);
    QFETCH(QString, pattern);
    QFETCH(bool, leftover);
    QCOMPARE(SaveLeftovers::isLeftoverName(fileName, pattern), leftover);
}

void SaveLeftoversTest::profileKeepsAllButLeftovers()
{
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    const QDir dir(profile.path());
    QVERIFY(dir.mkpath(QStringLiteral("adblock")));
    QVERIFY(dir.mkpath(QStringLiteral("maquette-grid")));
    QVERIFY(dir.mkpath(QStringLiteral("other")));
    // These lie in the profile itself and in two of its subfolders, so the cleaning has to look in
    // all three places.
    const QStringList gone { QStringLiteral("session.dat.KqWeRt"),
        QStringLiteral("bookmarks.json.aBcDeF"), QStringLiteral("settings.ini.ZyXwVu"),
        QStringLiteral("adblock/customlist.txt.MnOpQr"), QStringLiteral("maquette-grid/Work.dat.GhIjKl") };
    // Two of these end like leftovers and still stay: one belongs to a database that is not among
    // the cleaned names, the other lies in a folder that is not searched.
    const QStringList kept { QStringLiteral("session.dat"), QStringLiteral("bookmarks.json"),
        QStringLiteral("bookmarks.json.backup"), QStringLiteral("browsedata.db"),
        QStringLiteral("browsedata.db.KqWeRt"), QStringLiteral("adblock/customlist.txt"),
        QStringLiteral("other/session.dat.KqWeRt") };
    for (const QString &name : gone + kept) {
        QFile file(dir.filePath(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
        file.write("x");
    }
    // Never a folder of that name, nor what a link points at.
    QVERIFY(dir.mkdir(QStringLiteral("home-session.dat.QwErTy")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("browsedata.db")),
        dir.filePath(QStringLiteral("version.AsDfGh"))));

    // The result counts removed files only, five here; the folder and the link made above must not
    // add to it.
    QCOMPARE(SaveLeftovers::removeFromProfile(profile.path()), gone.size());
    for (const QString &name : gone)
        QVERIFY2(!QFile::exists(dir.filePath(name)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("home-session.dat.QwErTy"))).isDir());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("version.AsDfGh"))).isSymLink());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("browsedata.db"))));
}

KV_TEST_CORE_MAIN(SaveLeftoversTest)
#include "tst_saveleftovers.moc"
