#pragma once

#include "app/application.h"
#include "web/webpage.h"
#include "web/webview.h"
#include "window/browserwindow.h"

#include "signalwaiter.h"
#include "testapplication.h"

#include <QtTest>

// Loads a URL in a view and waits for the load to end; true when it
// succeeded.
inline bool loadAndWait(Kv::WebView *view, const QUrl &url, int timeoutMs = 20000)
{
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->load(url);
    if (!waitForSignalCount(finished, 1, timeoutMs))
        return false;
    return finished.last().value(0).toBool();
}

// Runs a script in the page and returns its value (invalid after 5 s).
inline QVariant evaluate(
    Kv::WebView *view, const QString &script, quint32 world = QWebEngineScript::MainWorld)
{
    return view->page()->executeJavaScript(script, world, 5000);
}

// A main() for web tests: a fresh profile, host names mapped to the
// loopback interface for the engine, and the real application object (its
// web engine profile carries the page bootstrap script). The application
// opens its first window with an empty home page.
#define KV_WEB_TEST_MAIN(TestObject)                                                               \
    KV_APP_TEST_MAIN_WITH(                                                                         \
        TestObject, TestApplication::MapHostsToLoopback | TestApplication::CloseWindowsAtEnd)
