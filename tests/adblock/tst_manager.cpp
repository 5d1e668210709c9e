/*
 * Tests the ad blocker's lists from file to matcher: reading and writing list files, downloading
 * them, keeping switched-off rules and adding lists from links. Most tests write list files into
 * the profile's adblock folder, create a Manager or a bare Subscription over them, and compare the
 * rules, the stored settings and the file's bytes. A local HTTP server, shared by the whole run,
 * plays the lists' host. The folder and the blocker's settings are emptied before every row, so a
 * test has to prepare both before it creates its Manager.
 */
#include "adblock/customlist.h"
#include "adblock/manager.h"
#include "adblock/matcher.h"
#include "adblock/rule.h"
#include "adblock/subscription.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "app/settings.h"

#include "diskfull.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Kv::ADB;

// Subscription files, downloads, the custom list and the manager's folder,
// settings and "abp" links, in a profile of their own (no application).
class ManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each data row. A slot
    // whose name ends in _data fills the table for the slot named without that ending.
    void initTestCase();
    void init();
    void cleanup();
    void loadFile_data();
    void loadFile();
    void download();
    void limitedEasyList_data();
    void limitedEasyList();
    void customListSavesEachEdit();
    void listsOnFullDisk_data();
    void listsOnFullDisk();
    void disabledRulesKeptAtOnce();
    void switchesWhileOffAreKept();
    void customListWithoutHeader_data();
    void customListWithoutHeader();
    void loadKeepsEachListOnce();
    void listsUpdateEveryFiveDays_data();
    void listsUpdateEveryFiveDays();
    void fileNames_data();
    void fileNames();
    void subscriptionLink_data();
    void subscriptionLink();
    void subscriptionQuestionIsBounded();

private:
    QString adblockFolder() const { return m_profile + QStringLiteral("/adblock"); }
    static bool writeFile(const QString &path, const QByteArray &content);
    static QByteArray readFile(const QString &path);
    void enableInSettings();

    QString m_profile;
    HttpServer m_server;
};

bool ManagerTest::writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening for writing empties an existing file. The file closes when the function returns, so
    // a Manager created afterwards reads the whole content.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray ManagerTest::readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so a comparison with non-empty content also proves that the
    // file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ManagerTest::initTestCase()
{
    m_profile = QDir::homePath() + QStringLiteral("/profile");
    QDir().mkpath(m_profile);
    // The profile path and the settings file are set before a test creates Settings or a Manager,
    // since both work in this profile.
    Kv::DataPaths::setCurrentProfilePath(m_profile);
    Kv::Settings::createSettings(m_profile + QStringLiteral("/settings.ini"));
    QVERIFY(m_server.listen());
}

void ManagerTest::init()
{
    // Data rows share one profile. Without this, lists, switches and the update time of one row
    // would reach the next.
    QDir(adblockFolder()).removeRecursively();
    Kv::Settings settings;
    settings.remove(QStringLiteral("AdBlock-Settings"));
}

void ManagerTest::cleanup()
{
    // A question box left open by a failed test would block the next.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget))
            widget->close();
    }
}

void ManagerTest::enableInSettings()
{
    // A list of its own keeps the manager from adding (and downloading) the
    // built-in default list.
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/local.txt"),
                      "Title: Local\nUrl: http://127.0.0.1:9/local.txt\n[Adblock Plus 2.0]\nlocal-rule\n"));
    Kv::Settings settings;
    settings.setValue(QStringLiteral("AdBlock-Settings/enabled"), true);
    // An update time of now keeps the timed update from falling due during the test;
    // listsUpdateEveryFiveDays() covers the other times.
    settings.setValue(QStringLiteral("AdBlock-Settings/lastUpdate"), QDateTime::currentDateTime());
}

void ManagerTest::loadFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("asksForDownload");

    // The carriage return is dropped, the blank line stays as an empty rule so that positions
    // match the file, and the last line feed adds no further rule.
    QTest::newRow("rules in file order")
        << QByteArray("Title: A\nUrl: http://x/\n[Adblock Plus 2.0]\n! c\r\n||a.example^\n\nb\n")
        << QStringList { "! c", "||a.example^", "", "b" } << true << false;
    // Both after a full eight-byte run and in the short tail of a line.
    QTest::newRow("lines outside ASCII")
        << QByteArray("Title: A\nUrl: http://x/\n[Adblock Plus 2.0]\n||www.example-b\xc3\xbc"
                      "cher.example^\n##.w\xc3\xa9\n")
        << QStringList { QString::fromUtf8("||www.example-b\u00fccher.example^"), QString::fromUtf8("##.w\u00e9") }
        << true << false;
    // The header is compared with its case, so "[AdBlock" makes the file invalid: its rule is not
    // loaded and the list is asked for from its address.
    QTest::newRow("header in another case")
        << QByteArray("Title: A\nUrl: http://x/\n[AdBlock Plus 2.0]\nb\n") << QStringList() << false << true;
    // The third line has 8 + 1020 + 4 = 1032 bytes. Its first 1024 pass as the header, and the
    // remaining 8, "xxxxtail", become the first rule.
    QTest::newRow("long header spills into the rules")
        << QByteArray("Title: A\nUrl: x\n[Adblock" + QByteArray(1020, 'x') + "tail\nrule\n")
        << QStringList { "xxxxtail", "rule" } << true << false;
    // The format is valid here, yet a list without rules is still fetched again, so validity and
    // the download request need columns of their own.
    QTest::newRow("no rules") << QByteArray("Title: A\nUrl: http://x/\n[Adblock Plus 2.0]\n") << QStringList()
                              << true << true;
}

void ManagerTest::loadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, filters);
    QFETCH(bool, valid);
    QFETCH(bool, asksForDownload);

    const QString path = adblockFolder() + QStringLiteral("/a.txt");
    QVERIFY(writeFile(path, content));
    Subscription subscription(QStringLiteral("A"));
    subscription.setFilePath(path);
    // The route carries the row's name, such as "/none-no-rules.txt", so that a request made by
    // another row cannot be taken for this one's.
    const QByteArray route = "/none-" + QByteArray(QTest::currentDataTag()).replace(' ', '-') + ".txt";
    // The address set here is the one asked, not the one in the file's Url line, which is why the
    // request can be seen on the test server.
    subscription.setUrl(m_server.url(QString::fromLatin1(route)));
    if (!valid)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid format of adblock file")));
    // The argument lists rules by their text. A loaded rule with the text "b" has to come out
    // switched off, which is checked below.
    subscription.loadSubscription({ QStringLiteral("b") });

    QStringList loaded;
    for (const Rule *rule : subscription.allRulles())
        loaded.append(rule->filter());
    QCOMPARE(loaded, filters);
    if (loaded.contains(QStringLiteral("b")))
        QVERIFY(!subscription.rule(loaded.indexOf(QStringLiteral("b")))->isEnabled());
    // An index outside the list gives a null pointer, both below zero and at the count itself.
    QVERIFY(!subscription.rule(-1));
    QVERIFY(!subscription.rule(loaded.size()));

    if (asksForDownload) {
        QVERIFY(m_server.waitForRequest(route, 20000));
    } else {
        // That no request comes can only be seen by letting time pass, so the event loop runs for
        // a moment before the check.
        QTest::qWait(200);
        QVERIFY(!m_server.hasRequest(route));
    }
}

void ManagerTest::download()
{
    const QString path = adblockFolder() + QStringLiteral("/d.txt");
    QVERIFY(writeFile(path, "Title: D\nUrl: x\n[Adblock Plus 2.0]\nold\n"));
    Subscription subscription(QStringLiteral("D"));
    subscription.setFilePath(path);
    // Loads "old" first, so that the failed download below has a rule it could wrongly replace.
    subscription.loadSubscription({});

    // An HTML answer leaves the list as it was.
    m_server.setRoute("/html.txt", QByteArray("<html>not a list</html>"));
    subscription.setUrl(m_server.url(QStringLiteral("/html.txt")));
    QSignalSpy error(&subscription, &Subscription::subscriptionError);
    subscription.updateSubscription();
    QVERIFY(waitForSignalCount(error, 1));
    QCOMPARE(error.first().first().toString(), QStringLiteral("Cannot load subscription!"));
    QCOMPARE(subscription.rule(0)->filter(), QStringLiteral("old"));

    // A good one replaces file and rules, then tells so in this order.
    m_server.setRoute("/good.txt", QByteArray("[Adblock Plus 2.0]\nnew\0ignored", 29));
    subscription.setUrl(m_server.url(QStringLiteral("/good.txt")));
    QStringList order;
    connect(&subscription, &Subscription::subscriptionUpdated, this, [&] {
        // The rule is read while the signal is being delivered, which shows that the new rules are
        // already in place when subscriptionUpdated() is emitted.
        order << QStringLiteral("updated:") + subscription.rule(0)->filter();
    });
    connect(&subscription, &Subscription::subscriptionChanged, this, [&] { order << QStringLiteral("changed"); });
    subscription.updateSubscription();
    subscription.updateSubscription(); // ignored while one is pending
    QVERIFY(waitFor([&] { return order.size() == 2; }));
    QCOMPARE(order, QStringList({ "updated:new", "changed" }));
    // The saved file is the title and address lines followed by the downloaded body. The body ends
    // at its zero byte, and no line feed is added after "new".
    QCOMPARE(readFile(path), QByteArray("Title: D\nUrl: ") + m_server.url(QStringLiteral("/good.txt")).toString().toUtf8()
                                 + "\n[Adblock Plus 2.0]\nnew");
}

void ManagerTest::limitedEasyList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray adverts = "!-----------------------------Third-party adverts-----------------------------!\n";
    const QByteArray white = "!---------------------------------Whitelists----------------------------------!\n";
    const QByteArray next = "!----------------------Specific advert blocking filters-----------------------!\n";
    // With both headings present, everything from the third-party heading up to the whitelist
    // heading goes: b, the heading between them and c. The rules a and d stay.
    QTest::newRow("both markers") << "[Adblock Plus 2.0]\na\n" + adverts + "b\n" + next + "c\n" + white + "d\n"
                                  << "[Adblock Plus 2.0]\na\n" + white + "d\n";
    // Without a whitelist heading the cut ends at the next heading, so b goes and c stays.
    QTest::newRow("first marker only") << "[Adblock Plus 2.0]\na\n" + adverts + "b\n" + next + "c\n"
                                       << "[Adblock Plus 2.0]\na\n" + next + "c\n";
    QTest::newRow("no marker") << QByteArray("[Adblock Plus 2.0]\na\n") << QByteArray("[Adblock Plus 2.0]\na\n");
}

void ManagerTest::limitedEasyList()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, saved);

    // The using-declarations make the constructors and saveDownloadedData() callable here, so the
    // test hands over a body directly and needs no download.
    struct EasyList : Subscription
    {
        using Subscription::Subscription;
        using Subscription::saveDownloadedData;
    };

    Manager manager; // disabled: loads nothing
    // The blocker's settings were removed in init(), so this is the value a new profile starts
    // with.
    QVERIFY(manager.useLimitedEasyList());
    EasyList easyList(QStringLiteral("EasyList"), &manager);
    const QString path = adblockFolder() + QStringLiteral("/easylist.txt");
    QDir().mkpath(adblockFolder());
    easyList.setFilePath(path);
    // The address decides whether the list is shortened. The title stays "EasyList" for both saves
    // below, and only the first one is cut.
    easyList.setUrl(Subscription::easyListUrl());
    QVERIFY(easyList.saveDownloadedData(body));
    const QByteArray header = "Title: EasyList\nUrl: " + Subscription::easyListUrl().toString().toUtf8() + "\n";
    QCOMPARE(readFile(path), header + saved);

    // Another address keeps the whole list.
    easyList.setUrl(QUrl(QStringLiteral("https://lists.example.org/easylist.txt")));
    QVERIFY(easyList.saveDownloadedData(body));
    QVERIFY(readFile(path).endsWith(body));
}

void ManagerTest::customListSavesEachEdit()
{
    enableInSettings();
    Manager manager;
    CustomList *custom = manager.customList();
    QVERIFY(custom);
    const QString path = adblockFolder() + QStringLiteral("/customlist.txt");
    // The file is written, with a header and no rules, as soon as the Manager loads. The address
    // is empty, but the space after "Url:" stays.
    QCOMPARE(readFile(path), QByteArray("Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\n"));

    // addRule() returns the position of the new rule, counted from zero.
    QCOMPARE(custom->addRule(new Rule(QStringLiteral("||a.example^"), custom)), 0);
    QCOMPARE(custom->addRule(new Rule(QStringLiteral("b"), custom)), 1);
    // Written when made, not only at quit.
    QCOMPARE(readFile(path), QByteArray("Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\n||a.example^\nb\n"));

    custom->disableRule(1);
    QCOMPARE(manager.disabledRules(), QStringList { "b" });
    // Removing a rule also takes its text out of the disabled rules; otherwise the same rule added
    // later would start switched off. One rule is left afterwards, so a second removal at position
    // 1 is refused.
    QVERIFY(custom->removeRule(1));
    QVERIFY(manager.disabledRules().isEmpty());
    QVERIFY(!custom->removeRule(1));
    QVERIFY(custom->replaceRule(new Rule(QStringLiteral("c"), custom), 0));
    QCOMPARE(readFile(path), QByteArray("Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\nc\n"));
    // The custom list is the user's own, so the manager refuses to remove it and its file stays.
    QVERIFY(!manager.removeSubscription(custom));
    QVERIFY(QFile::exists(path));

    // An edit that cannot be written keeps the last complete list, and the
    // user is told once.
    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    {
        DiskFull full;
        // The rules still join the list in memory, at positions 1 and 2, although neither save
        // reaches the disk. Two failed saves of the same file make one report.
        QCOMPARE(custom->addRule(new Rule(QStringLiteral("d"), custom)), 1);
        QCOMPARE(custom->addRule(new Rule(QStringLiteral("e"), custom)), 2);
    }
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), path);
    QCOMPARE(readFile(path), QByteArray("Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\nc\n"));
}

void ManagerTest::listsOnFullDisk_data()
{
    QTest::addColumn<bool>("downloaded");
    // The two rows take different roads to a list file: saving a downloaded body for an existing
    // list, and adding a list that has no file yet.
    QTest::newRow("downloaded list") << true;
    QTest::newRow("new subscription") << false;
}

// A list that cannot be written is not taken for saved: the last complete
// file stays, nothing half-written is left beside it, and the user is told.
void ManagerTest::listsOnFullDisk()
{
    QFETCH(bool, downloaded);

    struct Saving : Subscription
    {
        using Subscription::Subscription;
        using Subscription::saveDownloadedData;
    };

    Manager manager; // disabled: loads nothing
    QDir().mkpath(adblockFolder());
    const QString path = adblockFolder() + QStringLiteral("/full.txt");
    const QByteArray good = "Title: Full\nUrl: x\n[Adblock Plus 2.0]\nold\n";
    QVERIFY(writeFile(path, good));
    Saving list(QStringLiteral("Full"), &manager);
    list.setFilePath(path);
    list.setUrl(QUrl(QStringLiteral("https://lists.example.org/full.txt")));

    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    {
        DiskFull full;
        if (downloaded) {
            QVERIFY(!list.saveDownloadedData("[Adblock Plus 2.0]\nnew\n"));
        } else {
            QVERIFY(!manager.addSubscription(
                QStringLiteral("Added"), QStringLiteral("https://lists.example.org/added.txt")));
        }
    }
    QCOMPARE(reported.count(), 1);
    // Only the folder is compared, since the two rows report different files in it.
    QVERIFY(reported.at(0).at(0).toString().startsWith(adblockFolder() + QLatin1Char('/')));
    QCOMPARE(readFile(path), good);
    // The single entry rules out a leftover temporary file and, in the second row, a file for the
    // list that was not added.
    QCOMPARE(QDir(adblockFolder()).entryList(QDir::Files), QStringList { QStringLiteral("full.txt") });
}

void ManagerTest::disabledRulesKeptAtOnce()
{
    enableInSettings();
    // The same rule stands twice, because a switch is stored by the rule's text and not by its
    // position.
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/l.txt"),
                      "Title: L\nUrl: http://127.0.0.1:9/l.txt\n[Adblock Plus 2.0]\nads\nads\n"));
    {
        Manager manager;
        Subscription *list = manager.subscriptionByName(QStringLiteral("L"));
        QVERIFY(list);
        list->disableRule(0);
        Kv::Settings settings;
        // Read while the manager still lives, so the value was stored by the switch itself and not
        // when the manager was destroyed. The text appears once.
        QCOMPARE(settings.value(QStringLiteral("AdBlock-Settings/disabledRules")).toStringList(),
                 QStringList { "ads" });
    }
    // The next run loads every rule of that text switched off.
    Manager manager;
    Subscription *list = manager.subscriptionByName(QStringLiteral("L"));
    QVERIFY(!list->rule(0)->isEnabled());
    QVERIFY(!list->rule(1)->isEnabled());
}

void ManagerTest::switchesWhileOffAreKept()
{
    enableInSettings();
    // Creates Settings anew on each call, so that it returns what is stored at that moment.
    const auto disabledInSettings = [] {
        return Kv::Settings().value(QStringLiteral("AdBlock-Settings/disabledRules")).toStringList();
    };
    {
        Manager manager;
        // This pointer is used through all the switching below, so the manager has to keep the
        // same list object when it is turned off and on.
        Subscription *list = manager.subscriptionByName(QStringLiteral("Local"));
        QVERIFY(list);
        // The rules stay on the preference page while the blocker is off,
        // and their switches still count.
        manager.setEnabled(false);
        list->disableRule(0);
        QCOMPARE(disabledInSettings(), QStringList { "local-rule" });
        manager.setEnabled(true);
        QCOMPARE(manager.disabledRules(), QStringList { "local-rule" });
        QVERIFY(!list->rule(0)->isEnabled());

        // Switches the rule alternately with the blocker off and on. The last switch counts: the
        // rule ends enabled, so the stored list must be empty after save(), with no text left from
        // the earlier rounds.
        manager.setEnabled(false);
        list->enableRule(0);
        manager.setEnabled(true);
        list->disableRule(0);
        manager.setEnabled(false);
        list->enableRule(0);
        manager.save();
        QVERIFY(disabledInSettings().isEmpty());
        list->disableRule(0);
        manager.save();
    }
    QCOMPARE(disabledInSettings(), QStringList { "local-rule" });
    Manager manager;
    // The first manager was left off, so this one is turned on explicitly before its lists are
    // looked at.
    manager.setEnabled(true);
    QVERIFY(!manager.subscriptionByName(QStringLiteral("Local"))->rule(0)->isEnabled());
}

void ManagerTest::customListWithoutHeader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rules");
    QTest::newRow("rules only") << QByteArray("||ads.example^\n##.banner\n") << QStringList { "||ads.example^", "##.banner" };
    QTest::newRow("no line feed at the end") << QByteArray("one\ntwo") << QStringList { "one", "two" };
    // Header lines that are present are not taken for rules even when the header is incomplete;
    // what follows them is loaded.
    QTest::newRow("title and address only")
        << QByteArray("Title: Custom Rules\nUrl: \nrule\n") << QStringList { "rule" };
    QTest::newRow("list header only") << QByteArray("[Adblock Plus 2.0]\n!note\nrule\n")
                                      << QStringList { "!note", "rule" };
    // At 3000 bytes the line is longer than the 1024 a header line may take in loadFile(), yet it
    // has to come back as one rule and not in pieces.
    QTest::newRow("one long line") << QByteArray(3000, 'x') << QStringList { QString(3000, 'x') };
}

void ManagerTest::customListWithoutHeader()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rules);
    enableInSettings();
    const QString path = adblockFolder() + QStringLiteral("/customlist.txt");
    QVERIFY(writeFile(path, content));
    {
        // Has to come before the Manager, which warns while it loads. The test fails if the
        // expected warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no header lines"));
        Manager manager;
        QStringList loaded;
        for (const Rule *rule : manager.customList()->allRulles())
            loaded << rule->filter();
        QCOMPARE(loaded, rules);
        // They block as the user wrote them.
        QVERIFY(manager.matcher()->index());
        manager.save();
    }
    // Written back with its header: nothing of the user's is lost.
    QCOMPARE(readFile(path),
             QByteArray("Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\n") + rules.join('\n').toUtf8() + '\n');
    Manager again;
    QCOMPARE(again.customList()->ruleCount(), rules.size());
}

void ManagerTest::loadKeepsEachListOnce()
{
    enableInSettings();
    // Each list carries an element-hiding rule: a list loaded twice would
    // hand its selector to pages twice.
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/b.txt"),
        "Title: B\nUrl: http://127.0.0.1:9/b\n[Adblock Plus 2.0]\nx\n##.from-list-b\n"));
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/a.txt"),
        "Title: A\nUrl: http://127.0.0.1:9/a\n[Adblock Plus 2.0]\ny\n##.from-list-a\n"));
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/bad.txt"), "Title: Bad\nUrl: \n[Adblock Plus 2.0]\n"));
    // The file is refused for its empty Url line, so "Bad" is missing from the titles below.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid subscription file .*bad.txt")));
    Manager manager;
    const auto titles = [&] {
        QStringList list;
        for (const Subscription *s : manager.subscriptions())
            list << s->title();
        return list;
    };
    // The lists come in the order of their file names, although b.txt was written before a.txt,
    // and the custom list stands last.
    QCOMPARE(titles(), QStringList({ "A", "B", "Local", "Custom Rules" }));
    const auto selectorCounts = [&] {
        const QString sheet = manager.matcher()->elementHidingRules();
        return qMakePair(sheet.count(QStringLiteral(".from-list-a")),
            sheet.count(QStringLiteral(".from-list-b")));
    };
    QCOMPARE(selectorCounts(), qMakePair(1, 1));

    // An expected message covers one warning. Turning the blocker on again reads the folder again
    // and warns a second time.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid subscription file .*bad.txt")));
    manager.setEnabled(false);
    manager.setEnabled(true);
    QCOMPARE(titles(), QStringList({ "A", "B", "Local", "Custom Rules" }));
    QCOMPARE(selectorCounts(), qMakePair(1, 1));
}

void ManagerTest::listsUpdateEveryFiveDays_data()
{
    QTest::addColumn<qint64>("secondsAgo"); // -1: never updated
    QTest::addColumn<bool>("due");

    // Five days are 432000 seconds. The rows lie a minute to either side, 432060 and 431940, so
    // that the time the test itself takes cannot tip the result.
    const qint64 fiveDays = 5 * 24 * 3600;
    QTest::newRow("never updated") << qint64(-1) << true;
    QTest::newRow("five days and a minute ago") << fiveDays + 60 << true;
    QTest::newRow("a minute short of five days") << fiveDays - 60 << false;
    QTest::newRow("just now") << qint64(0) << false;
}

// A load with lists older than five days updates all of them a minute
// later, and notes when.
void ManagerTest::listsUpdateEveryFiveDays()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(bool, due);

    const QByteArray route
        = "/update-" + QByteArray(QTest::currentDataTag()).replace(' ', '-') + ".txt";
    m_server.setRoute(route, QByteArray("[Adblock Plus 2.0]\n||updated.example^\n"));
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/timed.txt"),
        "Title: Timed\nUrl: " + m_server.url(QString::fromLatin1(route)).toString().toUtf8()
            + "\n[Adblock Plus 2.0]\nold-rule\n"));
    // Does not use enableInSettings(), which would store an update time of now and add a second
    // list.
    Kv::Settings settings;
    settings.setValue(QStringLiteral("AdBlock-Settings/enabled"), true);
    // For -1 the time is computed as now but not stored, so the manager finds no update time at
    // all.
    const QDateTime lastUpdate = QDateTime::currentDateTime().addSecs(-qMax<qint64>(secondsAgo, 0));
    if (secondsAgo >= 0)
        settings.setValue(QStringLiteral("AdBlock-Settings/lastUpdate"), lastUpdate);

    Manager manager;
    auto *timer = manager.findChild<QTimer *>(QStringLiteral("adblock-update-timer"));
    QVERIFY(timer);
    QCOMPARE(timer->isActive(), due);
    if (!due) {
        // A load that is not due must leave the stored time alone; moving it would put the next
        // update off at every start.
        QCOMPARE(
            settings.value(QStringLiteral("AdBlock-Settings/lastUpdate")).toDateTime(), lastUpdate);
        return;
    }
    // Nothing asked yet: the update comes a minute from the start, give or
    // take the twentieth a timer that need not be exact may be late.
    QVERIFY(!m_server.hasRequest(route));
    const int remaining = timer->remainingTime();
    QVERIFY2(qAbs(remaining - 60000) <= 3000, qPrintable(QString::number(remaining)));

    // The minute runs out now.
    const QDateTime before = QDateTime::currentDateTime();
    // Starting the running timer again with zero replaces the minute's wait, and the timeout goes
    // through the manager's own connection.
    timer->start(0);
    QVERIFY(m_server.waitForRequest(route, 20000));
    QVERIFY(settings.value(QStringLiteral("AdBlock-Settings/lastUpdate")).toDateTime() >= before);
    Subscription *list = manager.subscriptionByName(QStringLiteral("Timed"));
    // The server sees the request before the answer is loaded, so the new rule has to be waited
    // for separately.
    QVERIFY(waitFor([list] {
        return list->ruleCount() == 1 && list->rule(0)->filter() == "||updated.example^";
    }));
    // Once a run: no further update is on its way.
    QVERIFY(!timer->isActive());
}

void ManagerTest::fileNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("spaces") << "Some List" << "some list.txt";
    // A slash becomes a hyphen and a colon is dropped, so a title cannot lead into another folder.
    QTest::newRow("separators") << "a/b:c" << "a-bc.txt";
    QTest::newRow("dots") << ".." << "subscription.txt";
    QTest::newRow("hidden") << ".hidden" << "hidden.txt";
    QTest::newRow("only removed characters") << "???" << "subscription.txt";
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01") << "ab.txt";
    // Lower case would make this customlist.txt, the file of the user's own rules, so the fixed
    // name is used instead.
    QTest::newRow("custom list name") << "CustomList" << "subscription.txt";
    // The title is cut to 200 characters before the ending is added, which gives 204 in all.
    QTest::newRow("long") << QString(300, QLatin1Char('x')) << QString(200, QLatin1Char('x')) + ".txt";
}

void ManagerTest::fileNames()
{
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QCOMPARE(Manager::subscriptionFileName(title), fileName);
}

void ManagerTest::subscriptionLink_data()
{
    QTest::addColumn<QString>("link");
    // A link can be handled without a question: an address or title that is refused still counts
    // as handled and leaves a warning, while a link lacking one of the two parts is not handled at
    // all.
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("asks");

    QTest::newRow("good") << "abp:subscribe?location=%1&title=Some%20%3Cb%3EList%3C/b%3E" << true << true;
    QTest::newRow("no location") << "abp:subscribe?title=Some%20List" << false << false;
    QTest::newRow("no title") << "abp:subscribe?location=%1" << false << false;
    QTest::newRow("file address") << "abp:subscribe?location=file:///etc/passwd&title=x" << true << false;
    QTest::newRow("data address") << "abp:subscribe?location=data:text/plain,x&title=x" << true << false;
    QTest::newRow("line break in title") << "abp:subscribe?location=%1&title=a%0Ab" << true << false;
}

void ManagerTest::subscriptionLink()
{
    QFETCH(QString, link);
    QFETCH(bool, handled);
    QFETCH(bool, asks);

    enableInSettings();
    Manager manager;
    // Encoding the whole address keeps its own special characters from being read as parts of the
    // link.
    const QString location = QString::fromUtf8(QUrl::toPercentEncoding(m_server.url(QStringLiteral("/sub.txt")).toString()));
    m_server.setRoute("/sub.txt", QByteArray("[Adblock Plus 2.0]\n||sub.example^\n"));
    if (handled && !asks)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Refused subscription link")));
    QCOMPARE(manager.addSubscriptionFromUrl(QUrl(link.contains(QLatin1String("%1")) ? link.arg(location) : link)), handled);

    QMessageBox *box = nullptr;
    // The call above returns before the question is answered, so the box is looked for while
    // events are processed. Where none is expected, the wait is short, as it always runs to its
    // end.
    waitFor([&] {
        box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box != nullptr;
    }, asks ? 5000 : 200);
    QCOMPARE(box != nullptr, asks);
    if (!box)
        return;

    // The title shows as text, with the address the list comes from.
    QCOMPARE(box->windowTitle(), QStringLiteral("AdBlock Subscription"));
    QVERIFY(box->text().contains(QStringLiteral("&lt;b&gt;List&lt;/b&gt;")));
    QVERIFY(box->text().contains(m_server.url(QStringLiteral("/sub.txt")).toString()));
    box->button(QMessageBox::Yes)->click();

    Subscription *added = nullptr;
    // The list is added first and gets its rules with the download, so the wait goes on until rule
    // 0 exists.
    QVERIFY(waitFor([&] {
        added = manager.subscriptionByName(QStringLiteral("Some <b>List</b>"));
        return added && added->rule(0);
    }));
    // The title "Some <b>List</b>" loses its angle brackets, its slash becomes a hyphen and the
    // letters turn to lower case.
    QCOMPARE(added->filePath(), adblockFolder() + QStringLiteral("/some blist-b.txt"));
    // A list added later goes in before the custom list, which keeps its place at the end.
    QCOMPARE(manager.subscriptions().last(), static_cast<Subscription *>(manager.customList()));
    QCOMPARE(added->rule(0)->filter(), QStringLiteral("||sub.example^"));
}

void ManagerTest::subscriptionQuestionIsBounded()
{
    // The longest title and address a list's file can hold.
    const QString title = QStringLiteral("<b>") + QString(1014, QLatin1Char('t'));
    const QString base = m_server.url(QStringLiteral("/sub.txt")).toString() + QLatin1Char('?');
    // The address is filled up to 1019 characters, which makes 1024 with "Url: " in front. The
    // title has 3 + 1014 = 1017, and "Title: " brings it to 1024 as well.
    const QString location = base + QString(1019 - base.size(), QLatin1Char('q'));
    // Passing both values in one arg() call fills the two markers together, so percent codes
    // inside the encoded address are not taken for markers.
    const QUrl link(QStringLiteral("abp:subscribe?location=%1&title=%2")
                        .arg(QString::fromUtf8(QUrl::toPercentEncoding(location)),
                            QString::fromUtf8(QUrl::toPercentEncoding(title))));

    enableInSettings();
    Manager manager;
    QVERIFY(manager.addSubscriptionFromUrl(link));
    QMessageBox *box = nullptr;
    QVERIFY(waitFor([&] {
        box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box != nullptr;
    }));
    // Each cut to what a box can show, as text.
    const QString text = box->text();
    // The title is cut before it is escaped: "<b>" and 996 letters are 999 characters, and the
    // ellipsis is the thousandth. Cutting afterwards could split an escaped character.
    QVERIFY(text.contains(QStringLiteral("&lt;b&gt;") + QString(996, QLatin1Char('t'))
        + QChar(0x2026) + QStringLiteral("</b>")));
    QVERIFY(text.contains(location.left(999) + QChar(0x2026)));
    QVERIFY(!text.contains(location));
    // Closes the question without adding the list, so no box is left for another test.
    box->button(QMessageBox::No)->click();
}

// The test class is declared in a source file, so the code moc generates for its slots has to be
// included at the end.
KV_TEST_MAIN(ManagerTest)

#include "tst_manager.moc"
