#pragma once

#include "app/application.h"
#include "window/browserwindow.h"

#include "testprofile.h"

#include <QByteArrayList>
#include <QFlags>
#include <QtTest>

#include <memory>
#include <vector>

// The real browser in a test process: the application object started as
// "kelvra" followed by the given arguments, in the profile the test has made
// and applied before. Web views need the shared OpenGL contexts, so they are
// switched on before the application object exists. The command line lives
// as long as the application object, which keeps pointers into it.
//
// Header only: the test common library does not link the browser's core.
class TestApplication
{
public:
    enum Option {
        NoOption = 0x0,
        // Test host names never leave the machine: the engine maps them all
        // to the loopback interface.
        MapHostsToLoopback = 0x1,
        // The browser's windows are closed before the application object
        // goes, so that no page outlives it.
        CloseWindowsAtEnd = 0x2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit TestApplication(const QByteArrayList &arguments = {}, Options options = NoOption)
        : m_arguments(QByteArrayList { QByteArrayLiteral("kelvra") } + arguments)
        , m_options(options)
    {
        if (m_options & MapHostsToLoopback)
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--host-resolver-rules=\"MAP * 127.0.0.1\"");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        for (QByteArray &argument : m_arguments)
            m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
        m_argc = int(m_arguments.size());
        m_app = std::make_unique<Kv::Application>(m_argc, m_argv.data());
    }

    ~TestApplication()
    {
        if (m_options & CloseWindowsAtEnd)
            closeAllWindows();
    }

    TestApplication(const TestApplication &) = delete;
    TestApplication &operator=(const TestApplication &) = delete;

    Kv::Application *app() const { return m_app.get(); }
    // True when the application quit at once instead of opening its window.
    bool isClosing() const { return m_app->isClosing(); }

    // Closes the browser's windows and lets them go, so that no page
    // outlives the application object.
    static void closeAllWindows()
    {
        const auto windows = Kv::Application::instance()->windows();
        for (Kv::BrowserWindow *window : windows)
            window->close();
        QTest::qWait(100);
    }

private:
    QByteArrayList m_arguments;
    std::vector<char *> m_argv;
    int m_argc = 0;
    Options m_options;
    std::unique_ptr<Kv::Application> m_app;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TestApplication::Options)

// Starts the browser with no arguments on the profile in place and runs the
// QtTest object in it: for a main() that writes the profile's files first.
template <typename TestObject>
int execInBrowser(
    int argc, char **argv, TestApplication::Options options = TestApplication::NoOption)
{
    TestApplication app({}, options);
    if (app.isClosing()) {
        qWarning("The browser quit while it started");
        return 1;
    }
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

// A main() for QtTest classes that run in the real browser, started with no
// arguments in a fresh profile. The test object is gone before the
// application object (and, with CloseWindowsAtEnd, before the windows close).
#define KV_APP_TEST_MAIN_WITH(TestObject, options)                                                 \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestProfile profile;                                                                       \
        profile.apply();                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return execInBrowser<TestObject>(argc, argv, options);                                     \
    }

#define KV_APP_TEST_MAIN(TestObject) KV_APP_TEST_MAIN_WITH(TestObject, TestApplication::NoOption)
