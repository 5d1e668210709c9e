#include "app/application.h"
#include "app/commandlineoption.h"
#include "app/profilesfile.h"

#include "testpaths.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using Pairs = QVector<QPair<int, QString>>;
Q_DECLARE_METATYPE(Pairs)

// The arguments become action pairs in a fixed order, whatever the typed order.
class CommandLineOptionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void actions_data();
    void actions();
    void existingFileBecomesAbsolute();
    void privateStart_data();
    void privateStart();
    void profileNameBytes_data();
    void profileNameBytes();
    void addressBytes();
    void toolkitOptionsLeftOut_data();
    void toolkitOptionsLeftOut();
    void toolkitOptionsOnGeneratedLines();
    void browserReadsWhatTheToolkitLeaves_data();
    void browserReadsWhatTheToolkitLeaves();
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

// A line of the exchange with the program that tells what the toolkit
// leaves (tests/common/toolkitarguments.cpp): words in hex, so that blanks
// and empty words pass.
QByteArray lineOf(const QByteArrayList &words)
{
    QByteArrayList hex;
    for (const QByteArray &word : words)
        hex.append(word.toHex());
    return hex.join(' ') + '\n';
}

QByteArrayList wordsOf(const QByteArray &line)
{
    QByteArrayList words;
    for (const QByteArray &hex : line.chopped(line.endsWith('\n') ? 1 : 0).split(' '))
        words.append(QByteArray::fromHex(hex));
    return words;
}

// What the toolkit leaves of `arguments` (after the program's path) once
// its application object is made; `platformVariable` is QT_QPA_PLATFORM for
// it, null for none.
class ToolkitReading
{
public:
    bool start()
    {
        m_process.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-toolkit-arguments"), QStringList {});
        return m_process.waitForStarted();
    }

    ~ToolkitReading()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

    QStringList leftBy(const QByteArrayList &arguments, const QByteArray &platformVariable)
    {
        m_process.write(
            lineOf(QByteArrayList { platformVariable.isNull() ? "-" : platformVariable, "kelvra" }
                + arguments));
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return { "(no answer)" };
        }
        const QByteArray line = m_process.readLine();
        // The toolkit's warnings about the options' values are shown only
        // when it could not start.
        const QByteArray warnings = m_process.readAllStandardError();
        if (line == "failed\n")
            return { QStringLiteral("(the toolkit did not start: %1)")
                         .arg(QString::fromLocal8Bit(warnings)) };
        QStringList left;
        for (const QByteArray &word : wordsOf(line).mid(1))
            left.append(QString::fromLocal8Bit(word));
        return left;
    }

private:
    QProcess m_process;
};

std::unique_ptr<ToolkitReading> s_toolkit;

// The browser's reading of the arguments (after the program's path), the
// one of the launcher, the choice of the instance's role and the start, with
// QT_QPA_PLATFORM as given (null: not set) while it reads.
QStringList readWith(QByteArrayList arguments, const QByteArray &platformVariable)
{
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("QT_QPA_PLATFORM", saved);
        else
            qunsetenv("QT_QPA_PLATFORM");
    });
    if (platformVariable.isNull())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", platformVariable);
    return decoded(arguments).mid(1);
}

// The toolkit's options with a value it takes, and the options of its own
// that take no value. The values name nothing that stops the toolkit from
// starting: the X server is the one the test runs on.
QList<QPair<QByteArray, QByteArray>> toolkitOptions()
{
    const QByteArray display = qgetenv("DISPLAY");
    return {
        { "platformpluginpath", "/nonexistent" },
        { "platform", "xcb" },
        { "platformtheme", "none" },
        { "qwindowgeometry", "640x480+0+0" },
        { "qwindowtitle", "Title" },
        { "qwindowicon", "icon.png" },
        { "geometry", "640x480" },
        { "title", "Title" },
        { "icon", "icon.png" },
        { "plugin", "none" },
        { "session", "1a2b_3c4d" },
        { "style", "fusion" },
        { "stylesheet", "none.qss" },
        { "qmljsdebugger", "port:3768" },
        { "display", display },
        { "name", "kelvra-test" },
        { "visual", "0x21" },
        { "reverse", {} },
        { "testability", {} },
        { "widgetcount", {} },
        { "qdevel", {} },
        { "qdebug", {} },
        { "nograb", {} },
        { "dograb", {} },
    };
}

} // namespace

void CommandLineOptionTest::initTestCase()
{
    s_toolkit = std::make_unique<ToolkitReading>();
    QVERIFY(s_toolkit->start());
}

void CommandLineOptionTest::cleanupTestCase()
{
    s_toolkit.reset();
}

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

void CommandLineOptionTest::toolkitOptionsLeftOut_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("platformVariable");

    const QByteArrayList x11Options { "geometry", "title", "icon", "display", "name", "visual",
        "nograb", "dograb" };
    for (const auto &option : toolkitOptions()) {
        const QByteArray name = option.first;
        // A value even for the options that take none: then it is a word of
        // its own.
        const QByteArray value = option.second.isNull() ? QByteArray("value") : option.second;
        const auto row = [&](const char *form, const QByteArrayList &arguments,
                             const QByteArray &variable = QByteArray()) {
            QTest::addRow("%s: %s", name.constData(), form) << arguments << variable;
        };
        row("alone", { '-' + name, value });
        row("two dashes", { "--" + name, value });
        row("joined value", { '-' + name + '=' + value, "--" + name + '=' + value });
        row("at the end, without its value", { "http://a.test/", '-' + name });
        row("among the browser's own",
            { "-p", "work", '-' + name, value, "-ti", "--profile=w", "http://a.test/" });
        // The window system's options are the toolkit's only on X11.
        if (!x11Options.contains(name))
            continue;
        row("other platform in the variable", { '-' + name, value, "-t" }, "offscreen");
        row("the variable's list starts with X11", { '-' + name, value }, "xcb;offscreen");
        row("the variable's list starts with another", { '-' + name, value }, "offscreen;xcb");
        row("other platform on the command line, before it",
            { "-platform", "offscreen", '-' + name, value });
        row("X11 chosen over the variable", { "-platform", "xcb", '-' + name, value }, "offscreen");
        row("other platform on the command line, after it",
            { '-' + name, value, "-platform", "offscreen" });
    }
    // An option given as another's value is that value, in the order the
    // toolkit reads them.
    QTest::newRow("a display named like an option")
        << QByteArrayList { "-name", "-reverse", "http://a.test/" } << QByteArray();
    QTest::newRow("a value after an option of a later reading")
        << QByteArrayList { "-session", "-plugin", "none", "x" } << QByteArray();
    QTest::newRow("a platform option taken before an earlier word's value")
        << QByteArrayList { "-qmljsdebugger", "-platformtheme", "none", "x" } << QByteArray();
    QTest::newRow("style sheet after style")
        << QByteArrayList { "-stylesheet", "-style", "fusion", "x" } << QByteArray();
    QTest::newRow("session with an empty value")
        << QByteArrayList { "-session", "", "-i" } << QByteArray();
    QTest::newRow("platform with parameters") << QByteArrayList { "-platform", "xcb:nothing=1",
        "-display", qgetenv("DISPLAY") } << QByteArray();
    QTest::newRow("three dashes") << QByteArrayList { "---session", "x" } << QByteArray();
    QTest::newRow("capitals") << QByteArrayList { "-SESSION", "x" } << QByteArray();
    QTest::newRow("a lone dash and \"--\"")
        << QByteArrayList { "-", "-session", "x", "--", "-reverse" } << QByteArray();
}

void CommandLineOptionTest::toolkitOptionsLeftOut()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, platformVariable);

    QCOMPARE(readWith(arguments, platformVariable), s_toolkit->leftBy(arguments, platformVariable));
}

void CommandLineOptionTest::toolkitOptionsOnGeneratedLines()
{
    // Every toolkit option in every form, its values, the browser's options
    // and words that are nobody's value, in any order: the reading is held
    // against the toolkit's own on command lines no one wrote by hand.
    QByteArrayList words { "-i", "-t", "-p", "work", "-ti", "--profile=work", "http://a.test/",
        "--", "-", "", "-platform", "offscreen", "xcb" };
    for (const auto &option : toolkitOptions()) {
        words << '-' + option.first << "--" + option.first << '-' + option.first + "=v";
        if (!option.second.isNull())
            words << option.second;
    }
    const QByteArray display = qgetenv("DISPLAY");
    for (const quint32 seed : { 1u, 2u, 3u }) {
        QRandomGenerator random(seed);
        for (int line = 0; line < 20; ++line) {
            QByteArrayList arguments;
            const int count = random.bounded(1, 7);
            while (arguments.size() < count) {
                const QByteArray word = words.at(random.bounded(words.size()));
                // Only a display and a platform that exist: with any other
                // the toolkit ends the process. Given as the toolkit reads
                // them, the pair may still be split by another option.
                if (word == "-display" || word == "--display")
                    arguments << word << display;
                else if (word == "-platform" || word == "--platform")
                    arguments << word << (random.bounded(2) ? "xcb" : "offscreen");
                else
                    arguments << word;
            }
            const QByteArray variable = random.bounded(4) == 0 ? "offscreen" : QByteArray();
            const QStringList left = s_toolkit->leftBy(arguments, variable);
            QVERIFY2(readWith(arguments, variable) == left,
                qPrintable(QStringLiteral("seed %1, line %2: %3 (QT_QPA_PLATFORM %4): read %5, the "
                                          "toolkit left %6")
                               .arg(seed)
                               .arg(line)
                               .arg(QString::fromLatin1(arguments.join(' ')))
                               .arg(QString::fromLatin1(variable))
                               .arg(readWith(arguments, variable).join(QLatin1Char(' ')))
                               .arg(left.join(QLatin1Char(' ')))));
        }
    }
}

void CommandLineOptionTest::browserReadsWhatTheToolkitLeaves_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<Pairs>("expected");

    using App = Kv::Application;
    // As a session manager starts a program again: no "-i" in "-session".
    QTest::newRow("session") << QByteArrayList { "-session", "1a2b_3c4d" } << false << QString()
                             << Pairs {};
    QTest::newRow("display and an address")
        << QByteArrayList { "-display", ":1", "http://host/page" } << false << QString()
        << Pairs { { App::OpenUrl, "http://host/page" } };
    // No "-p latform".
    QTest::newRow("platform") << QByteArrayList { "-platform", "xcb" } << false << QString()
                              << Pairs {};
    QTest::newRow("beside the browser's own")
        << QByteArrayList { "--style", "fusion", "-p", "work", "-reverse", "-i", "-title", "T",
               "http://a.test/" }
        << true << QStringLiteral("work")
        << Pairs { { App::StartPrivateBrowsing, {} }, { App::StartWithProfile, "work" },
               { App::OpenUrl, "http://a.test/" } };
}

void CommandLineOptionTest::browserReadsWhatTheToolkitLeaves()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, isPrivate);
    QFETCH(QString, profile);
    QFETCH(Pairs, expected);

    // On the X11 platform, as the browser starts on it.
    const QByteArray saved = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    const auto restore = qScopeGuard([&] {
        if (!saved.isNull())
            qputenv("QT_QPA_PLATFORM", saved);
    });
    // The launcher, the choice of the instance's role and the start read
    // the arguments so.
    const QStringList read = decoded(arguments);
    QCOMPARE(Kv::CommandLineOption::isPrivateStart(read), isPrivate);
    QCOMPARE(Kv::CommandLineOption::profileName(read), profile);
    Pairs found;
    for (const auto &pair : Kv::CommandLineOption(read).actions())
        found.append({ pair.action, pair.text });
    QCOMPARE(found, expected);
}

KV_TEST_CORE_MAIN(CommandLineOptionTest)
#include "tst_commandlineoption.moc"
