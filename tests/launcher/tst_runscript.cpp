#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// What the README's command that starts the browser builds before the window
// shows: the program and what it runs with, never the tests and benchmarks,
// which only the test command needs. The script runs in a copy of the tree
// whose build folder is already configured, with the build tool, the package
// query and the browser itself stood in by small scripts that write down how
// they were called.
class RunScriptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsOnlyTheBrowser();
};

namespace {

bool writeScript(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body) < 0)
        return false;
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

bool copyScript(const QString &name, const QString &to)
{
    const QString from = QStringLiteral(KELVRA_SCRIPTS_DIR "/") + name;
    QDir().mkpath(to);
    return QFile::copy(from, to + QLatin1Char('/') + name)
           && QFile::setPermissions(to + QLatin1Char('/') + name,
                                    QFile::permissions(from) | QFileDevice::ExeOwner);
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

void RunScriptTest::buildsOnlyTheBrowser()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString top = tree.path();
    QVERIFY(copyScript(QStringLiteral("setup"), top + QStringLiteral("/scripts")));
    QVERIFY(copyScript(QStringLiteral("run"), top + QStringLiteral("/scripts")));

    // A build folder that is configured already, so that the script only
    // builds.
    QVERIFY(QDir().mkpath(top + QStringLiteral("/build/bin")));
    QFile ninja(top + QStringLiteral("/build/build.ninja"));
    QVERIFY(ninja.open(QIODevice::WriteOnly));
    ninja.close();

    const QString stubs = top + QStringLiteral("/stubs");
    const QString builds = top + QStringLiteral("/builds.log");
    const QString started = top + QStringLiteral("/started.log");
    QVERIFY(writeScript(stubs + QStringLiteral("/cmake"),
                        "printf '%s\\n' \"$*\" >> '" + builds.toUtf8() + "'\n"));
    QVERIFY(writeScript(stubs + QStringLiteral("/dpkg-query"), "printf 'install ok installed'\n"));
    QVERIFY(writeScript(top + QStringLiteral("/build/bin/kelvra"),
                        "printf '%s\\n' \"$*\" > '" + started.toUtf8() + "'\n"));

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       stubs + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    // A display of its own is there, so the script starts the program as it is.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"),
              {top + QStringLiteral("/scripts/run"), QStringLiteral("http://example.test/")});
    QVERIFY(run.waitForFinished(60000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAll().constData());

    const QStringList calls = readAll(builds).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(calls.size(), 1);
    const QStringList words = calls.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(words.size() >= 2 && words.at(0) == QLatin1String("--build")
                 && words.at(1) == top + QStringLiteral("/build"),
             qPrintable(calls.first()));
    const int target = words.indexOf(QStringLiteral("--target"));
    QVERIFY2(target > 0, qPrintable(QStringLiteral("the whole tree was built: cmake ") + calls.first()));
    QCOMPARE(words.mid(target + 1),
             QStringList({QStringLiteral("kelvra"), QStringLiteral("kelvra-compiler")}));
    QCOMPARE(readAll(started), QStringLiteral("http://example.test/\n"));
}

QTEST_GUILESS_MAIN(RunScriptTest)
#include "tst_runscript.moc"
