#include "network/refusedproxyswitches.h"
#include "network/storedproxy.h"

#include "testprofile.h"

#include <QtTest>

namespace {

const QByteArray s_policy = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
const QByteArray s_features = "--disable-features=WebRtcHideLocalIpsWithMdns";

} // namespace

// The rules hold under every manual proxy, usable or refused, and under none
// other. They reach the engine whatever the
// command line or the engine's variable already hold: the engine keeps the
// last of a switch given twice, so one given by the person carries the rule
// too, and nothing after "--" is taken for a switch.
class RefusedProxySwitchesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neededFor_data();
    void neededFor();
    void commandLine_data();
    void commandLine();
    void variable_data();
    void variable();
    void readBack_data();
    void readBack();
};

void RefusedProxySwitchesTest::neededFor_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("needed");

    QTest::newRow("nothing stored") << QVariant() << QString() << false;
    QTest::newRow("system configuration") << QVariant(2) << QString() << false;
    QTest::newRow("usable HTTP proxy") << QVariant(3) << "proxy.example" << true;
    QTest::newRow("usable SOCKS5 proxy") << QVariant(1) << "proxy.example" << true;
    QTest::newRow("refused host") << QVariant(3) << "my proxy" << true;
    QTest::newRow("refused type") << QVariant(4) << "proxy.example" << true;
}

void RefusedProxySwitchesTest::neededFor()
{
    QFETCH(QVariant, type);
    QFETCH(QString, host);
    QFETCH(bool, needed);
    QVariantHash values;
    if (type.isValid())
        values.insert(QStringLiteral("Proxy-Settings/proxyType"), type);
    if (!host.isEmpty())
        values.insert(QStringLiteral("Proxy-Settings/hostName"), host);
    QCOMPARE(Kv::RefusedProxySwitches::areNeededFor(Kv::StoredProxy::fromValues(values)), needed);
}

void RefusedProxySwitchesTest::commandLine_data()
{
    QTest::addColumn<QByteArrayList>("given");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("program alone") << QByteArrayList { "kelvra" }
                                   << QByteArrayList { "kelvra", s_policy, s_features };
    QTest::newRow("profile and address")
        << QByteArrayList { "kelvra", "-p", "work", "example.test" }
        << QByteArrayList { "kelvra", s_policy, s_features, "-p", "work", "example.test" };
    QTest::newRow("switches after --")
        << QByteArrayList { "kelvra", "-i", "--", "--disable-features=A",
               "--force-webrtc-ip-handling-policy=default" }
        << QByteArrayList { "kelvra", s_policy, s_features, "-i", "--", "--disable-features=A",
               "--force-webrtc-ip-handling-policy=default" };
    QTest::newRow("features given")
        << QByteArrayList { "kelvra", "--disable-features=A,B", "x.test" }
        << QByteArrayList { "kelvra", s_policy,
               "--disable-features=A,B,WebRtcHideLocalIpsWithMdns", "x.test" };
    QTest::newRow("features given twice, one dash, no value")
        << QByteArrayList { "kelvra", "-disable-features=A", "--disable-features" }
        << QByteArrayList { "kelvra", s_policy, "--disable-features=A,WebRtcHideLocalIpsWithMdns",
               s_features };
    QTest::newRow("another policy given")
        << QByteArrayList { "kelvra", "--disable-gpu", "--force-webrtc-ip-handling-policy=default",
               "-force-webrtc-ip-handling-policy" }
        << QByteArrayList { "kelvra", s_features, "--disable-gpu", s_policy, s_policy };
    QTest::newRow("switches that only start alike")
        << QByteArrayList { "kelvra", "--disable-features-list=A", "-", "--" }
        << QByteArrayList { "kelvra", s_policy, s_features, "--disable-features-list=A", "-",
               "--" };
}

void RefusedProxySwitchesTest::commandLine()
{
    QFETCH(QByteArrayList, given);
    QFETCH(QByteArrayList, expected);
    QCOMPARE(Kv::RefusedProxySwitches::added(given), expected);
    // Read back, an engine started so has the rules.
    QVERIFY(Kv::RefusedProxySwitches::areIn(expected));
}

void RefusedProxySwitchesTest::variable_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray() << QByteArray(s_policy + ' ' + s_features);
    QTest::newRow("blanks around") << QByteArray("  --disable-gpu  ")
                                   << QByteArray(s_policy + ' ' + s_features + " --disable-gpu");
    QTest::newRow("quoted rules, features given")
        << QByteArray("--host-resolver-rules=\"MAP * 127.0.0.1\" --disable-features=\"A\"")
        << QByteArray(s_policy
            + " \"--host-resolver-rules=MAP * 127.0.0.1\" --disable-features=A,"
              "WebRtcHideLocalIpsWithMdns");
    QTest::newRow("switches after --")
        << QByteArray("--disable-gpu -- --disable-features=A")
        << QByteArray(s_policy + ' ' + s_features + " --disable-gpu -- --disable-features=A");
}

void RefusedProxySwitchesTest::variable()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    const QByteArray added = Kv::RefusedProxySwitches::addedToVariable(given);
    QCOMPARE(added, expected);
    // Read back as the engine reads it, the variable holds the same words
    // as the command line would.
    QCOMPARE(QByteArrayList { "kelvra" } + Kv::RefusedProxySwitches::variableWords(added),
        Kv::RefusedProxySwitches::added(
            QByteArrayList { "kelvra" } + Kv::RefusedProxySwitches::variableWords(given)));
}

// Whether an engine started with a command line has the rules: the last of
// each switch decides, and nothing after "--" counts.
void RefusedProxySwitchesTest::readBack_data()
{
    QTest::addColumn<QByteArrayList>("commandLine");
    QTest::addColumn<bool>("rules");

    QTest::newRow("program alone") << QByteArrayList { "kelvra" } << false;
    QTest::newRow("both") << QByteArrayList { "kelvra", s_features, "x.test", s_policy } << true;
    QTest::newRow("one dash, among other features")
        << QByteArrayList { "kelvra", "-force-webrtc-ip-handling-policy=disable_non_proxied_udp",
               "-disable-features=A,WebRtcHideLocalIpsWithMdns,B" }
        << true;
    QTest::newRow("policy alone") << QByteArrayList { "kelvra", s_policy } << false;
    QTest::newRow("features alone") << QByteArrayList { "kelvra", s_features } << false;
    QTest::newRow("policy given again after")
        << QByteArrayList { "kelvra", s_policy, s_features,
               "--force-webrtc-ip-handling-policy=default" }
        << false;
    QTest::newRow("features given again after")
        << QByteArrayList { "kelvra", s_policy, s_features, "--disable-features=A" } << false;
    QTest::newRow("a feature that only starts alike")
        << QByteArrayList { "kelvra", s_policy, "--disable-features=WebRtcHideLocalIpsWithMdnsX" }
        << false;
    QTest::newRow("policy without its value")
        << QByteArrayList { "kelvra", "--force-webrtc-ip-handling-policy", s_features } << false;
    QTest::newRow("after --") << QByteArrayList { "kelvra", "--", s_policy, s_features } << false;
    QTest::newRow("the program's name alone holds them")
        << QByteArrayList { s_policy, s_features } << false;
}

void RefusedProxySwitchesTest::readBack()
{
    QFETCH(QByteArrayList, commandLine);
    QFETCH(bool, rules);
    QCOMPARE(Kv::RefusedProxySwitches::areIn(commandLine), rules);
}

KV_TEST_CORE_MAIN(RefusedProxySwitchesTest)

#include "tst_refusedproxyswitches.moc"
