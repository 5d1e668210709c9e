#pragma once

#include "app/settings.h"
#include "web/loadrequest.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "testprofile.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QtTest>

// Opens a new window into `window` whose tab space holds at least `tabs`
// blank tabs, and returns that tab space.
inline Kv::TabWidget *openTabSpace(QPointer<Kv::BrowserWindow> &window, int tabs)
{
    window = new Kv::BrowserWindow(Kv::Application::NewWindow);
    window->postLaunch();
    Kv::TabWidget *tabWidget = window->tabWidget();
    while (tabWidget->count() < tabs) {
        tabWidget->addView(
            Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Kv::Application::AppendAtEnd);
    }
    return tabWidget;
}

// A main() for window tests without the application object: web views need
// the shared OpenGL contexts set before the QApplication exists, and the
// settings wrapper needs a file of the test's own.
#define KV_WINDOW_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestProfile profile;                                                                       \
        profile.apply();                                                                           \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        Kv::Settings::createSettings(                                                              \
            QDir(profile.root()).filePath(QStringLiteral("settings.ini")));                        \
        /* A returning user: the first-start question was answered. */                            \
        Kv::Settings().setValue(QStringLiteral("installed"), true);                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
