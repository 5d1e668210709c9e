#include "app/application.h"
#include "app/datapaths.h"
#include "app/settingsfilecheck.h"
#include "network/networkmanager.h"
#include "preferences/proxyconfigpage.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "refusedproxystart.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QtTest>

namespace {

// A usable manual proxy whose type line does not read: a quote is left
// open, as a damaged disk or an editor may leave it.
const QByteArray s_settings = "[General]\ninstalled=true\n\n[Proxy-Settings]\n"
                              "hostName=proxy.example\nport=3128\nproxyType=\"3\n";

} // namespace

// The browser started with a settings file whose proxy section has a line
// that does not read. What the proxy was cannot be known for sure: nothing
// goes out, the person is told which proxy and why, and the file as mended
// keeps the proxy refused, with the line, until a choice is saved.
class RefusedProxyLinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theProxyIsRefusedAndNamed();
};

void RefusedProxyLinesTest::theProxyIsRefusedAndNamed()
{
    Kv::Application *app = Kv::Application::instance();
    QVERIFY(app->networkManager()->isProxyRefused());
    Kv::BrowserWindow *window = app->getWindow();
    QVERIFY(window);
    QVERIFY(waitFor([window] { return window->isVisible(); }));
    QMessageBox *message = refusedProxyMessage(window);
    QVERIFY2(message, "no word of the refused proxy");
    QVERIFY2(message->text().contains(QStringLiteral(
                 "Lines of the proxy settings could not be read, or not as the Proxy page "
                 "writes them, so the proxy (host \"proxy.example\", port 3128, as far as they "
                 "read) is not known for sure.")),
        qPrintable(message->text()));
    message->close();

    // A page is not loaded, neither through a proxy nor direct.
    verifyNoPageLoads(window);
    if (QTest::currentTestFailed())
        return;

    // The Proxy page shows the manual proxy as far as it read, and the line
    // that did not.
    {
        Kv::ProxyConfigPage page;
        auto *refusal = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"));
        QVERIFY(refusal);
        QVERIFY(refusal->isVisibleTo(&page));
        QVERIFY2(refusal->text().contains(QStringLiteral("line 7: proxyType=\"3")),
            qPrintable(refusal->text()));
        for (QRadioButton *choice : page.findChildren<QRadioButton *>()) {
            if (choice->text() == QLatin1String("Manual configuration"))
                QVERIFY(choice->isChecked());
        }
        QCOMPARE(page.findChildren<QLineEdit *>().at(0)->text(), QStringLiteral("proxy.example"));
    }

    // The damaged file is kept as it was; the mended one, which the next
    // start reads, keeps the proxy refused with the line that did not read.
    const QString profile = Kv::DataPaths::currentProfilePath();
    QFile kept(profile + QStringLiteral("/settings-corrupt.ini"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), s_settings);
    const Kv::SettingsFileCheck mended
        = Kv::SettingsFileCheck::checkFile(profile + QStringLiteral("/settings.ini"));
    QVERIFY(mended.isReadable());
    const QString key = Kv::SettingsFileCheck::proxyUnreadLinesKey();
    QCOMPARE(mended.values({ key }).value(key).toStringList(),
        QStringList { QStringLiteral("7: proxyType=\"3") });
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    {
        QFile settings(TestProfile::settingsFile(TestProfile::configDir()));
        if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || settings.write(s_settings) != s_settings.size())
            return 1;
    }
    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<RefusedProxyLinesTest>(argc, argv);
}

#include "tst_refusedproxylines.moc"
