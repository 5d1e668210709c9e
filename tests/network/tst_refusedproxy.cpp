#include "app/application.h"
#include "network/networkmanager.h"
#include "preferences/proxyconfigpage.h"
#include "web/webtab.h"
#include "web/tabbedwebview.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

// The browser started with a stored manual proxy that the web engine cannot
// use (written by hand or by an older version): the person is told above
// the window, nothing goes out without the proxy, the Proxy page says what
// is wrong, and once a usable choice is saved pages load again.
class RefusedProxyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingGoesOutAndThePersonIsTold();
};

void RefusedProxyTest::nothingGoesOutAndThePersonIsTold()
{
    Kv::Application *app = Kv::Application::instance();
    Kv::BrowserWindow *window = app->getWindow();
    QVERIFY(window);

    // Told once the window is on screen, in a message that does not stop
    // the browser.
    QVERIFY(waitFor([window] { return window->isVisible(); }));
    QMessageBox *message = nullptr;
    QVERIFY(waitFor([&] {
        message = window->findChild<QMessageBox *>(QStringLiteral("refusedProxyMessage"));
        return message && message->isVisible();
    }));
    QCOMPARE(message->windowTitle(), QStringLiteral("Kelvra: Proxy cannot be used"));
    QVERIFY2(message->text().contains(QStringLiteral("(host \"my proxy\", port 3128)")),
        qPrintable(message->text()));
    QVERIFY(!message->isModal());
    message->close();

    // A page's request goes neither through the proxy nor direct: the
    // server on this machine never sees it.
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/page", QByteArray("<html><head><title>Reached</title></head></html>"));
    Kv::TabWidget *tabs = window->tabWidget();
    // The load starts here and ends in the event loop, once the spy listens.
    Kv::WebTab *tab = tabs->webTab(tabs->addView(
        Kv::LoadRequest(server.url(QStringLiteral("/page"))), Kv::Application::SelectTab));
    QVERIFY(tab);
    Kv::WebView *view = tab->webView();
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QCOMPARE(finished.last().value(0).toBool(), false);
    QVERIFY(!server.hasRequest("/page"));

    // The Proxy page says why, until a usable choice is saved.
    {
        Kv::ProxyConfigPage page;
        auto *refusal = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"));
        QVERIFY(refusal);
        QVERIFY(refusal->isVisibleTo(&page));
        QVERIFY2(refusal->text().contains(QStringLiteral("The proxy host \"my proxy\" cannot be used")),
            qPrintable(refusal->text()));
        for (QRadioButton *choice : page.findChildren<QRadioButton *>()) {
            if (choice->text() == QLatin1String("System proxy configuration"))
                choice->setChecked(true);
        }
        QVERIFY(page.save());
        QVERIFY(!refusal->isVisibleTo(&page));
    }
    app->loadSettings();
    QVERIFY(!app->networkManager()->isProxyRefused());
    finished.clear();
    view->load(server.url(QStringLiteral("/page")));
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QVERIFY(server.hasRequest("/page"));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    {
        QSettings settings(TestProfile::settingsFile(TestProfile::configDir()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 3);
        settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("my proxy"));
        settings.setValue(QStringLiteral("Proxy-Settings/port"), 3128);
    }
    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<RefusedProxyTest>(argc, argv);
}

#include "tst_refusedproxy.moc"
