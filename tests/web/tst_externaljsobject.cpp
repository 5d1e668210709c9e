/*
 * Checks how the object a tab publishes to its page compares a URL's origin with that of the page,
 * and how objects registered under an id reach a web channel. The origin rows run against the page
 * that initTestCase() loads from the local server, so that load has to succeed first. The registry
 * is reached through static calls and is shared by the whole process, which is why its test
 * unregisters the id it used for a local object.
 */
#include "utils/externaljsobject.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QPointer>
#include <QWebChannel>

// The object a page publishes to its scripts, and the registry of extra
// objects plugins publish on channels of their own.
class ExternalJsObjectTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pageOrigin_data();
    void pageOrigin();
    void pageOriginWithoutAHost();
    void extraObjects();

private:
    HttpServer m_server;
    Kv::WebTab m_tab;
};

void ExternalJsObjectTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_tab.show();
    QVERIFY(loadAndWait(m_tab.webView(), m_server.url(QStringLiteral("/page"))));
}

void ExternalJsObjectTest::pageOrigin_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("same");

    QTest::newRow("same page") << "http://127.0.0.1:%port%/page" << true;
    QTest::newRow("other path") << "http://127.0.0.1:%port%/login?x=1#f" << true;
    QTest::newRow("other port") << "http://127.0.0.1:1/page" << false;
    QTest::newRow("other scheme") << "https://127.0.0.1:%port%/page" << false;
    QTest::newRow("other host") << "http://bank.test:%port%/page" << false;
    QTest::newRow("host as prefix") << "http://127.0.0.1.evil.test:%port%/" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("empty") << "" << false;
}

void ExternalJsObjectTest::pageOrigin()
{
    QFETCH(QString, url);
    QFETCH(bool, same);
    url.replace(QLatin1String("%port%"), QString::number(m_server.port()));

    auto *object = qobject_cast<Kv::ExternalJsObject *>(
        m_tab.webView()->page()->webChannel()->registeredObjects().value(
            QStringLiteral("kelvra_object")));
    QVERIFY(object);
    QCOMPARE(object->isPageOrigin(QUrl(url)), same);
}

void ExternalJsObjectTest::pageOriginWithoutAHost()
{
    // Default ports count as given; pages without a host match nothing.
    Kv::WebPage page;
    // Nothing is loaded into this page, so its own URL has no host either. Two missing hosts must
    // not count as equal.
    Kv::ExternalJsObject object(&page);
    QVERIFY(!object.isPageOrigin(QUrl(QStringLiteral("about:blank"))));
    QVERIFY(!object.isPageOrigin(QUrl(QStringLiteral("file:///etc/passwd"))));
}

void ExternalJsObjectTest::extraObjects()
{
    QObject first;
    QObject second;
    auto *gone = new QObject;
    Kv::ExternalJsObject::registerExtraObject(QStringLiteral("tool"), &first);
    // The second registration under one id replaces the first, so "kv_tool" is expected to be
    // &second below.
    Kv::ExternalJsObject::registerExtraObject(QStringLiteral("tool"), &second);
    Kv::ExternalJsObject::registerExtraObject(QStringLiteral("gone"), gone);
    Kv::ExternalJsObject::unregisterExtraObject(QStringLiteral("never registered"));
    // Deleted while still registered: the channel set up below must leave it out, which makes two
    // objects instead of three.
    delete gone;

    // Pages of the browser publish only their page object.
    QCOMPARE(m_tab.webView()->page()->webChannel()->registeredObjects().keys(),
        QStringList { QStringLiteral("kelvra_object") });

    Kv::WebPage page;
    QWebChannel channel;
    // Ids get a prefix on such a channel: "tool" is published as "kv_tool".
    Kv::ExternalJsObject::setupWebChannel(&channel, &page);
    const QHash<QString, QObject *> objects = channel.registeredObjects();
    QCOMPARE(objects.size(), 2);
    QVERIFY(qobject_cast<Kv::ExternalJsObject *>(objects.value(QStringLiteral("kv_object"))));
    QCOMPARE(objects.value(QStringLiteral("kv_tool")), &second);

    // The page object goes with its page.
    QPointer<QObject> pageObject = objects.value(QStringLiteral("kv_object"));
    QCOMPARE(pageObject->parent(), &page);

    // A channel set up after this call no longer gets the object.
    Kv::ExternalJsObject::unregisterExtraObject(QStringLiteral("tool"));
    QWebChannel again;
    Kv::ExternalJsObject::setupWebChannel(&again, &page);
    QCOMPARE(again.registeredObjects().keys(), QStringList { QStringLiteral("kv_object") });
}

KV_WEB_TEST_MAIN(ExternalJsObjectTest)
#include "tst_externaljsobject.moc"
