#include "app/application.h"
#include "network/networkmanager.h"
#include "preferences/proxyconfigpage.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "refusedproxystart.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QtTest>

// The browser started with a stored manual proxy whose type does not read
// (written by hand: a word where the number belongs), while its host and
// port are usable. It is refused as a host or port that does not read is:
// nothing goes out, and the person is told which value is at fault.
class RefusedProxyTypeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTypeIsRefusedAndNamed();
};

void RefusedProxyTypeTest::theTypeIsRefusedAndNamed()
{
    Kv::Application *app = Kv::Application::instance();
    Kv::BrowserWindow *window = app->getWindow();
    QVERIFY(window);
    QVERIFY(waitFor([window] { return window->isVisible(); }));
    QMessageBox *message = refusedProxyMessage(window);
    QVERIFY2(message, "no word of the refused proxy");
    QVERIFY2(message->text().contains(QStringLiteral(
                 "(type \"HTTP\", host \"proxy.example\", port 3128) cannot be used")),
        qPrintable(message->text()));
    message->close();

    // A page is not loaded, neither through a proxy nor direct.
    verifyNoPageLoads(window);
    if (QTest::currentTestFailed())
        return;

    // The Proxy page shows the manual HTTP proxy it will save, and says
    // what is wrong with the stored one.
    Kv::ProxyConfigPage page;
    auto *refusal = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"));
    QVERIFY(refusal);
    QVERIFY(refusal->isVisibleTo(&page));
    QVERIFY2(refusal->text().contains(
                 QStringLiteral("The proxy type \"HTTP\" is not one Kelvra knows.")),
        qPrintable(refusal->text()));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    {
        QSettings settings(
            TestProfile::settingsFile(TestProfile::configDir()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), QStringLiteral("HTTP"));
        settings.setValue(
            QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("proxy.example"));
        settings.setValue(QStringLiteral("Proxy-Settings/port"), 3128);
    }
    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<RefusedProxyTypeTest>(argc, argv);
}

#include "tst_refusedproxytype.moc"
