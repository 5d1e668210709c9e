#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A fresh set of user folders for one test process. Made before the
// application object, it points HOME, the XDG folders and TMPDIR into a
// temporary folder, so a test never reads or writes a real user's files and
// parallel tests never find each other's single-instance server.
class TestProfile
{
public:
    TestProfile();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString home() const;
    QString dataHome() const;   // XDG_DATA_HOME
    QString configHome() const; // XDG_CONFIG_HOME
    QString cacheHome() const;  // XDG_CACHE_HOME
    QString tempDir() const;    // TMPDIR
    QString runtimeDir() const; // XDG_RUNTIME_DIR

    // The configuration folder of a browser process started with environment().
    QString processConfigDir() const;
    // The configuration folder this test process uses (after apply()).
    static QString configDir();

    // The environment for a browser process started by the test.
    QProcessEnvironment environment() const;

    // Points this process at the folders (environment and QStandardPaths test mode).
    void apply() const;

    // The start profile's settings file of a configuration folder.
    static QString settingsFile(const QString &configDir);

private:
    // A user who has started the browser before answered the first-start
    // question: the profile's settings say "installed", so no modal dialog
    // waits for a click that never comes. Tests of the question remove it.
    static void markInstalled(const QString &configDir);

    QTemporaryDir m_dir;
};

// A main() for QtTest classes that need a QApplication and a fresh profile.
#define KV_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestProfile profile;                                                                       \
        profile.apply();                                                                           \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The same for tests that need only a QCoreApplication.
#define KV_TEST_CORE_MAIN(TestObject)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestProfile profile;                                                                       \
        profile.apply();                                                                           \
        QCoreApplication app(argc, argv);                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
