#include "app/application.h"
#include "app/commandlineoption.h"

#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using Pairs = QVector<QPair<int, QString>>;
Q_DECLARE_METATYPE(Pairs)

// The arguments become action pairs in a fixed order, whatever the typed order.
class CommandLineOptionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actions_data();
    void actions();
    void existingFileBecomesAbsolute();
    void privateStart_data();
    void privateStart();
};

void CommandLineOptionTest::actions_data()
{
    using App = Kv::Application;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Pairs>("expected");

    QTest::newRow("nothing") << QStringList{} << Pairs{};
    QTest::newRow("private, new tab and url in any order")
        << QStringList{"http://a.test/", "-t", "--private-browsing"}
        << Pairs{{App::StartPrivateBrowsing, {}}, {App::NewTab, {}}, {App::OpenUrl, "http://a.test/"}};
    QTest::newRow("fixed order")
        << QStringList{"C", "-u", "B", "-c", "A", "-t", "-w", "-p", "work", "-r", "-i"}
        << Pairs{{App::StartPrivateBrowsing, {}}, {App::StartNewInstance, {}}, {App::NewTab, {}},
                 {App::NewWindowAction, {}}, {App::StartWithProfile, "work"}, {App::OpenUrlInCurrentTab, "A"},
                 {App::OpenUrlInNewWindow, "B"}, {App::OpenUrl, "C"}};
    QTest::newRow("authors wins") << QStringList{"-i", "--authors", "http://a.test/"} << Pairs{{App::ShowAuthors, {}}};
    QTest::newRow("last positional only") << QStringList{"first", "second"} << Pairs{{App::OpenUrl, "second"}};
    QTest::newRow("value given twice keeps the last") << QStringList{"-p", "one", "--profile", "two"}
                                                      << Pairs{{App::StartWithProfile, "two"}};
    QTest::newRow("unknown option ignored") << QStringList{"--frobnicate", "-t"} << Pairs{{App::NewTab, {}}};
    QTest::newRow("missing value ignored") << QStringList{"-t", "-c"} << Pairs{{App::NewTab, {}}};
    QTest::newRow("version has no effect") << QStringList{"--version"} << Pairs{};
    QTest::newRow("option values stay as typed") << QStringList{"-c", "relative.html"}
                                                 << Pairs{{App::OpenUrlInCurrentTab, "relative.html"}};
}

void CommandLineOptionTest::actions()
{
    QFETCH(QStringList, arguments);
    QFETCH(Pairs, expected);

    arguments.prepend(QStringLiteral("kelvra"));
    const Kv::CommandLineOption options(arguments);
    Pairs found;
    for (const auto &pair : options.actions())
        found.append({pair.action, pair.text});
    QCOMPARE(found, expected);
}

void CommandLineOptionTest::existingFileBecomesAbsolute()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir::setCurrent(dir.path()));

    const Kv::CommandLineOption options({QStringLiteral("kelvra"), QStringLiteral("page.html")});
    QCOMPARE(options.actions().size(), 1);
    QCOMPARE(options.actions().first().text, QFileInfo(file).absoluteFilePath());
}

void CommandLineOptionTest::privateStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("isPrivate");
    QTest::newRow("nothing") << QStringList {} << false;
    QTest::newRow("address only") << QStringList { "http://a.test/" } << false;
    QTest::newRow("long option and address")
        << QStringList { "http://a.test/", "--private-browsing" } << true;
    QTest::newRow("short options run together") << QStringList { "-ti" } << true;
    QTest::newRow("authors wins") << QStringList { "-i", "--authors" } << false;
    QTest::newRow("help wins") << QStringList { "--help", "-i" } << false;
    QTest::newRow("value of another option") << QStringList { "-p", "-i" } << false;
}

void CommandLineOptionTest::privateStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, isPrivate);

    // Decided before the application object exists, by the same options the
    // parser of the start-up knows.
    arguments.prepend(QStringLiteral("kelvra"));
    QCOMPARE(Kv::CommandLineOption::isPrivateStart(arguments), isPrivate);
    if (arguments.contains(QLatin1String("--help")))
        return;
    bool parsedPrivate = false;
    for (const auto &pair : Kv::CommandLineOption(arguments).actions())
        parsedPrivate = parsedPrivate || pair.action == Kv::Application::StartPrivateBrowsing;
    QCOMPARE(parsedPrivate, isPrivate);
}

KV_TEST_CORE_MAIN(CommandLineOptionTest)
#include "tst_commandlineoption.moc"
