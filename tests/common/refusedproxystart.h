#pragma once

// What a browser started under a refused proxy shows and does: the box that
// says which proxy and why, and a page that is reached neither through a
// proxy nor directly.
#include "app/application.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

// The window's box about the refused proxy, once it shows; null when none
// came.
inline QMessageBox *refusedProxyMessage(Kv::BrowserWindow *window)
{
    QMessageBox *message = nullptr;
    const bool told = waitFor([&] {
        message = window->findChild<QMessageBox *>(QStringLiteral("refusedProxyMessage"));
        return message && message->isVisible();
    });
    return told ? message : nullptr;
}

// A page of a loopback server opened in the window's current space fails to
// load, and the server never hears of it.
inline void verifyNoPageLoads(Kv::BrowserWindow *window)
{
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/page", QByteArray("<html><head><title>Reached</title></head></html>"));
    Kv::TabWidget *tabs = window->tabWidget();
    Kv::WebTab *tab = tabs->webTab(tabs->addView(
        Kv::LoadRequest(server.url(QStringLiteral("/page"))), Kv::Application::SelectTab));
    QVERIFY(tab);
    QSignalSpy finished(tab->webView(), &QWebEngineView::loadFinished);
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QCOMPARE(finished.last().value(0).toBool(), false);
    QVERIFY(!server.hasRequest("/page"));
}
