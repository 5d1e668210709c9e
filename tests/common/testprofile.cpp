#include "testprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

char *appendText(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

char *appendNumber(char *out, long value)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < int(sizeof(digits)));
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Says which process sent the signal, then lets it end the test as it
// would have. Only calls a signal handler may make.
void reportTermination(int signalNumber, siginfo_t *info, void *)
{
    char text[128];
    char *out = appendText(text, "test: ended by signal ");
    out = appendNumber(out, signalNumber);
    out = appendText(out, " from process ");
    out = appendNumber(out, long(info->si_pid));
    char path[48];
    *appendText(appendNumber(appendText(path, "/proc/"), long(info->si_pid)), "/comm") = '\0';
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        out = appendText(out, " (");
        const ssize_t length = ::read(file, out, 16);
        ::close(file);
        if (length > 0)
            out += length - (out[length - 1] == '\n' ? 1 : 0);
        out = appendText(out, ")");
    }
    out = appendText(out, "\n");
    if (::write(STDERR_FILENO, text, size_t(out - text)) < 0) {
        // Nothing more can be told.
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    ::raise(signalNumber);
}

// A termination signal that arrives before the browser's own handlers are in
// place ends a test without a word, often before it has printed anything.
// Until those handlers replace this one, such a signal is reported with the
// process that sent it.
void reportTerminationSignals()
{
    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        struct sigaction current = {};
        // A signal the test was started to ignore stays ignored.
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_sigaction = &reportTermination;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace

TestProfile::TestProfile()
    : m_dir(QDir::tempPath() + QStringLiteral("/kelvra-test-XXXXXX"))
{
    reportTerminationSignals();
    for (const QString &sub : {home(), dataHome(), configHome(), cacheHome(), tempDir(), runtimeDir()})
        QDir().mkpath(sub);
    for (const QString &sub : {tempDir(), runtimeDir()})
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    markInstalled(processConfigDir());
}

QString TestProfile::settingsFile(const QString &configDir)
{
    return configDir + QStringLiteral("/profiles/default/settings.ini");
}

void TestProfile::markInstalled(const QString &configDir)
{
    const QString file = settingsFile(configDir);
    if (QFile::exists(file))
        return;
    QDir().mkpath(QFileInfo(file).path());
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("installed"), true);
}

QString TestProfile::home() const { return root() + QStringLiteral("/home"); }
QString TestProfile::dataHome() const { return root() + QStringLiteral("/home/.local/share"); }
QString TestProfile::configHome() const { return root() + QStringLiteral("/home/.config"); }
QString TestProfile::cacheHome() const { return root() + QStringLiteral("/home/.cache"); }
QString TestProfile::tempDir() const { return root() + QStringLiteral("/tmp"); }
QString TestProfile::runtimeDir() const { return root() + QStringLiteral("/run"); }
QString TestProfile::processConfigDir() const { return dataHome() + QStringLiteral("/Kelvra"); }

QString TestProfile::configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Kelvra");
}

QProcessEnvironment TestProfile::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("TMPDIR"), tempDir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    return env;
}

void TestProfile::apply() const
{
    qputenv("HOME", home().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cacheHome().toLocal8Bit());
    qputenv("TMPDIR", tempDir().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toLocal8Bit());
    // QTest::qExec sets this variable, after the browser's threads have
    // started in tests that run in the real browser. Added then, it would
    // move the environment's array under the engine's GPU thread, reading it
    // as it makes its first GL context, and end the test on a segmentation
    // fault before it began. Set here, before any thread, it is only given
    // the same value again.
    qputenv("QT_QTESTLIB_RUNNING", "1");
    QStandardPaths::setTestModeEnabled(true);
    markInstalled(configDir());
}
