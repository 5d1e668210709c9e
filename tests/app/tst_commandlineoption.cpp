#include "app/application.h"
#include "app/commandlineoption.h"
#include "app/profilesfile.h"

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
    void profileNameBytes_data();
    void profileNameBytes();
    void addressBytes();
};

namespace {

// The arguments as the process gets them, the program's path first.
QStringList decoded(QByteArrayList bytes)
{
    bytes.prepend("kelvra");
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    return Kv::CommandLineOption::arguments(int(argv.size()), argv.data());
}

} // namespace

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

void CommandLineOptionTest::profileNameBytes_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    // Null: the name is no folder name.
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArrayList { "-p", "work" } << "work";
    QTest::newRow("letters beyond ASCII")
        << QByteArrayList { "--profile", "Arbeit-\xc3\xa9" } << QStringLiteral("Arbeit-\u00e9");
    // As the browser starts a private window of its profile.
    QTest::newRow("private window's arguments") << QByteArrayList { "--private-browsing",
        "--profile=Arbeit-\xc3\xa9", "--", "http://a.test/" }
                                                << QStringLiteral("Arbeit-\u00e9");
    QTest::newRow("a replacement character as typed")
        << QByteArrayList { "-p", "a\xef\xbf\xbdz" } << QStringLiteral("a\uFFFDz");
    QTest::newRow("bytes that are not UTF-8") << QByteArrayList { "-p", "a\xff\xfez" } << QString();
    QTest::newRow("not UTF-8, long option with its value")
        << QByteArrayList { "--profile=a\xffz" } << QString();
    QTest::newRow("not UTF-8, run together") << QByteArrayList { "-pa\xffz" } << QString();
    QTest::newRow("not UTF-8, after another short option")
        << QByteArrayList { "-ip", "\x80work" } << QString();
    QTest::newRow("a sequence cut short at the end")
        << QByteArrayList { "-p", "work\xe2\x82" } << QString();
    QTest::newRow("a slash spelt too long") << QByteArrayList { "-p", "a\xc0\xafz" } << QString();
    QTest::newRow("a surrogate") << QByteArrayList { "-p", "a\xed\xa0\x80" } << QString();
    QTest::newRow("a byte-order mark before the name")
        << QByteArrayList { "-p", "\xef\xbb\xbfwork" } << QString();
}

void CommandLineOptionTest::profileNameBytes()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, name);

    // The launcher's reading and the application's give the same name.
    const QStringList decodedArguments = decoded(arguments);
    const QString found = Kv::CommandLineOption::profileName(decodedArguments);
    QString acted;
    for (const auto &pair : Kv::CommandLineOption(decodedArguments).actions()) {
        if (pair.action == Kv::Application::StartWithProfile)
            acted = pair.text;
    }
    QCOMPARE(acted, found);

    QCOMPARE(Kv::ProfilesFile::isPlainNameOfAnyLength(found), !name.isNull());
    if (name.isNull())
        return;
    QCOMPARE(found, name);
    // Its folder is named with the very bytes given.
    QVERIFY(arguments.contains(QFile::encodeName(found))
        || arguments.contains("--profile=" + QFile::encodeName(found)));
}

void CommandLineOptionTest::addressBytes()
{
    // Read as the toolkit reads its arguments: a byte that is no text is a
    // replacement character, in the address and in the option's value.
    const QByteArray address = "http://a.test/\xff\xfe";
    const QString read = QString::fromLocal8Bit(address);
    Pairs found;
    for (const auto &pair :
        Kv::CommandLineOption(decoded({ "-c", address, "-u", address, address })).actions())
        found.append({ pair.action, pair.text });
    QCOMPARE(found,
        (Pairs { { Kv::Application::OpenUrlInCurrentTab, read },
            { Kv::Application::OpenUrlInNewWindow, read }, { Kv::Application::OpenUrl, read } }));
}

KV_TEST_CORE_MAIN(CommandLineOptionTest)
#include "tst_commandlineoption.moc"
