/*
 * Starts the built kelvra-compiler in a fresh temporary folder for each test and checks what it
 * prints, returns, shows and writes. Relative paths on the command line land in that folder,
 * because both launchers make it the working directory. Commands expected to end by themselves go
 * through run(), which collects exit code and standard output. Commands that open a message box go
 * through runUntilBoxOnDisplay(), which looks for the box in the X window tree, kills the tool and
 * hands back its error output. Tests that need a box are skipped without a display or xwininfo.
 */
#include "testpaths.h"
#include "testprofile.h"

#include <QtTest>

// The theme compiler as the browser and theme authors run it: a separate
// program started with a command line. Commands that end in a message box are
// watched on the display until the box shows, then the tool is stopped.
class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // files another one wrote.
    void init();

    void noArgumentsDoesNothing();
    void helpPrintsUsage_data();
    void helpPrintsUsage();
    void missingArgumentsPrintUsage_data();
    void missingArgumentsPrintUsage();
    void decompileWithoutMessageIsSilent();

    void compileShowsSuccessAndRoundTrips();
    void boxes_data();
    void boxes();
    void traversalPackageWritesNothingOutside();

private:
    struct Result
    {
        // Stays -1 when the tool timed out or crashed, so a comparison with 0 or 1 fails in both
        // cases.
        int exitCode = -1;
        QByteArray output;
    };
    Result run(const QStringList &arguments);
    // Starts the tool and waits for its box with this title; false when none
    // shows. The tool's error output (where it repeats the box) goes to `said`.
    bool runUntilBox(const QStringList &arguments, const QString &title, QString *said = nullptr);
    // The same, starting the tool again when it could not reach the display.
    bool runUntilBoxOnDisplay(
        const QStringList &arguments, const QString &title, QString *said = nullptr);
    void writeFile(const QString &path, const QByteArray &content);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

static const QString s_compiler = QStringLiteral(KELVRA_BIN_DIR "/kelvra-compiler");

static bool canWatchBoxes()
{
    // Only looks at whether DISPLAY is set, not whether a server answers there; a refused
    // connection is handled by the retry in runUntilBoxOnDisplay().
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        && !QStandardPaths::findExecutable("xwininfo").isEmpty();
}

// Compared byte for byte with the tool's standard output, so a change of wording or line breaks in
// the tool has to be made here too.
static const QByteArray s_usage
    = "Their is two ways to use this command:\n"
      "\n"
      "$ kelvra-compiler compile theme (path to the theme folder) (name of the theme)\n"
      " -> This will compile your theme in a basic \".kvtm\" file. The output is in the theme "
      "folder directory.\n"
      "\n"
      "$ kelvra-compiler decompile (path to the theme file) (path where the theme must be "
      "decompiled)\n"
      " -> This will decompile your theme in the directory you choose.\n"
      "\n";

void CommandLineTest::init()
{
    // Assigning a new folder deletes the one of the previous test together with its content.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(path("theme/main.kss"), "QWidget { color: kcolor(text); }\n");
    writeFile(path("theme/theme.info"), "Name: Command line\n");
    // The tests compare this file only as bytes, so it need not be a real image.
    writeFile(path("theme/dark/tabs/loading.png"), QByteArray(5000, '\x89'));
}

void CommandLineTest::writeFile(const QString &path, const QByteArray &content)
{
    // QFile does not create missing parent folders. The file is flushed and closed when this
    // function returns, before the tool is started on it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

CommandLineTest::Result CommandLineTest::run(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets these commands run without a display. The variable is set for
    // the child process only.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir->path());
    process.start(s_compiler, arguments);
    Result result;
    // A tool that hangs, for example on an unexpected message box, is killed after 30 seconds. The
    // second wait reaps it before the QProcess is destroyed, and the untouched result reports -1
    // with no output.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

bool CommandLineTest::runUntilBox(const QStringList &arguments, const QString &title, QString *said)
{
    QProcess process;
    // Unlike run(), this leaves the platform setting alone: the box has to be a real X window for
    // xwininfo to list it.
    process.setWorkingDirectory(m_dir->path());
    process.start(s_compiler, arguments);
    if (!process.waitForStarted())
        return false;

    // xwininfo prints a window as its quoted title followed by the program name in brackets, so
    // the title Error is searched as "Error": ("kelvra-compiler". Including the program name keeps
    // another program's window of the same title from matching.
    const QString window = QStringLiteral("\"%1\": (\"kelvra-compiler\"").arg(title);
    bool shown = false;
    QElapsedTimer timer;
    timer.start();
    // Polling ends when the box is listed, after 20 seconds, or as soon as the tool has exited.
    while (!shown && timer.elapsed() < 20000 && process.state() == QProcess::Running) {
        QProcess list;
        list.start("xwininfo", { "-root", "-tree" });
        list.waitForFinished();
        shown = QString::fromUtf8(list.readAllStandardOutput()).contains(window);
        // qWait() also runs the event loop, which lets QProcess notice that the tool has ended and
        // update the state tested above.
        if (!shown)
            QTest::qWait(50);
    }
    // An open box keeps the tool running, so it is killed. Waiting for its end first makes sure
    // that all of its error output has arrived before it is read.
    process.kill();
    process.waitForFinished();
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (!shown) {
        qWarning() << "no" << title << "box; compiler state" << process.state() << "exit code"
                   << process.exitCode() << errors;
    }
    if (said)
        *said = errors;
    return shown;
}

bool CommandLineTest::runUntilBoxOnDisplay(
    const QStringList &arguments, const QString &title, QString *said)
{
    // The test's X server sometimes refuses the tool's very first connection
    // while parallel tests start and stop their own servers; a tool that
    // could not reach the display has shown nothing and is started again.
    QString output;
    // At most three starts. The caller's string is filled only when a box was seen.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (runUntilBox(arguments, title, &output)) {
            if (said)
                *said = output;
            return true;
        }
        // Any other failure, such as a box with a different title, ends the attempts at once, so a
        // wrong result is not retried.
        if (!output.contains(QLatin1String("could not connect to display")))
            break;
        qWarning() << "the compiler could not reach the display; starting it again";
    }
    return false;
}

void CommandLineTest::noArgumentsDoesNothing()
{
    const Result result = run({});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.output.isEmpty());
}

void CommandLineTest::helpPrintsUsage_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("short") << "-h";
    QTest::newRow("long") << "--help";
}

void CommandLineTest::helpPrintsUsage()
{
    QFETCH(QString, option);
    const Result result = run({ option });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.output, s_usage);
}

void CommandLineTest::missingArgumentsPrintUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("compile") << QStringList({ "compile" });
    QTest::newRow("compile theme") << QStringList({ "compile", "theme" });
    QTest::newRow("compile theme folder") << QStringList({ "compile", "theme", "theme" });
    QTest::newRow("decompile") << QStringList({ "decompile" });
    QTest::newRow("decompile package") << QStringList({ "decompile", "x.kvthm" });
}

void CommandLineTest::missingArgumentsPrintUsage()
{
    QFETCH(QStringList, arguments);
    // The package named in the last row exists, so a missing file cannot be what makes that row
    // fail.
    writeFile(path("x.kvthm"), QByteArray());
    // Taken after x.kvthm is written. Only names at the top level of the folder are compared.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.output, s_usage);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

void CommandLineTest::decompileWithoutMessageIsSilent()
{
    // The package of one empty main.kss, byte for byte.
    writeFile(path("one.kvthm"),
        QByteArray::fromHex("00000012002f006d00610069006e002e006b00730073000000040000000"
                            "0"));
    // Without a fourth argument no box opens, so run() can wait for the end. None of the three
    // destination folders exists yet; the tool has to create them.
    const Result result = run({ "decompile", "one.kvthm", "a/b/dest" });
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.output.isEmpty());
    QVERIFY(QFileInfo(path("a/b/dest/main.kss")).isFile());
    QCOMPARE(QFileInfo(path("a/b/dest/main.kss")).size(), qint64(0));
}

void CommandLineTest::compileShowsSuccessAndRoundTrips()
{
    if (!canWatchBoxes())
        QSKIP("Needs a display and xwininfo to watch for the message box");

    QVERIFY(runUntilBoxOnDisplay({ "compile", "theme", path("theme"), "mytheme.kvthm" }, "Success"));
    // The name is taken as given, with the extension added again, in the
    // working folder rather than the theme folder.
    QVERIFY(QFile::exists(path("mytheme.kvthm.kvthm")));

    const Result result = run({ "decompile", "mytheme.kvthm.kvthm", "back" });
    QCOMPARE(result.exitCode, 0);
    for (const QString &name : QStringList({ "main.kss", "theme.info", "dark/tabs/loading.png" })) {
        QFile original(path("theme/") + name);
        QFile copy(path("back/") + name);
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
    }
}

// Each row gives a command, the title of the box and its text. The text is checked on standard
// error, where the first row must read "Error: The action you want to do is unknown...".
void CommandLineTest::boxes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("unknown action") << QStringList({ "HELP" }) << "Error"
                                    << "The action you want to do is unknown...";
    QTest::newRow("unknown format") << QStringList({ "compile", "themes", "theme", "x" }) << "Error"
                                    << "themes is not a valid Kelvra format";
    QTest::newRow("compile failure")
        << QStringList({ "compile", "theme", "nothing", "x" }) << "Error"
        << "Failed to compile theme: The folder to compile doesn't "
           "exist.";
    QTest::newRow("decompile failure")
        << QStringList({ "decompile", "nothing.kvthm", "dest" }) << "Error"
        << "Failed to decompile: Sources to decompile don't exists.";
    // The fourth argument becomes the text of the success box.
    QTest::newRow("decompile message")
        << QStringList({ "decompile", "one.kvthm", "dest", "Theme successfully decompiled" })
        << "Success"
        << "Theme successfully decompiled";
    // The success message is passed here too, but the failure has to be shown in its place.
    QTest::newRow("empty package")
        << QStringList({ "decompile", "empty.kvthm", "dest", "Theme successfully decompiled" })
        << "Error"
        << "Failed to decompile: The theme package is empty.";
}

void CommandLineTest::boxes()
{
    if (!canWatchBoxes())
        QSKIP("Needs a display and xwininfo to watch for the message box");
    QFETCH(QStringList, arguments);
    QFETCH(QString, title);
    QFETCH(QString, text);

    writeFile(path("empty.kvthm"), QByteArray());
    // One empty main.kss.
    writeFile(path("one.kvthm"),
        QByteArray::fromHex("00000012002f006d00610069006e002e006b00730073000000040000000"
                            "0"));
    QString said;
    QVERIFY(runUntilBoxOnDisplay(arguments, title, &said));
    QCOMPARE(said, title + QStringLiteral(": ") + text);
    // The two compile rows name their output x, which would become x.kvthm in the working folder;
    // neither may leave it behind.
    QVERIFY(!QFile::exists(path("x.kvthm")));
}

void CommandLineTest::traversalPackageWritesNothingOutside()
{
    if (!canWatchBoxes())
        QSKIP("Needs a display and xwininfo to watch for the message box");
    QByteArray package;
    QDataStream out(&package, QIODevice::WriteOnly);
    // One record is a path followed by the compressed content. Joined to themes/crafted, this path
    // climbs two levels and would land directly in the temporary folder, where the checks below
    // can see it.
    out << QString("/../../escaped.txt") << qCompress(QByteArray("evil"));
    writeFile(path("crafted.kvthm"), package);

    QVERIFY(runUntilBoxOnDisplay({ "decompile", "crafted.kvthm", "themes/crafted" }, "Error"));
    QVERIFY(!QFile::exists(path("escaped.txt")));
    // Covers a path that was climbed by one level only.
    QVERIFY(!QFile::exists(path("themes/escaped.txt")));
    QVERIFY(QDir(path("themes/crafted")).isEmpty());
}

KV_TEST_CORE_MAIN(CommandLineTest)
#include "tst_commandline.moc"
