#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabicon.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEnginePage>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::LoadRequest;
using Kv::TabIcon;
using Kv::TabWidget;
using Kv::WebTab;

// A cover over a tab's icon that takes 60 ms to paint each time the icon
// does: the paints of a window holding web views, composed in software on a
// busy machine.
class SlowCover : public QWidget
{
public:
    using QWidget::QWidget;

    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QElapsedTimer painting;
        painting.start();
        while (painting.elapsed() < 60) { }
    }
};

// Work that takes one turn of the event loop for each of its steps, as the
// engine's work for a page does.
class OneStepPerTurn : public QObject
{
public:
    int steps = 0;

    void start() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++steps;
        start();
        return true;
    }
};

// The icon at the side of every tab: site icon, loading animation, audio
// state, and collapsing when there is nothing to show.
class TabIconTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void spriteFrames();
    void collapsesWithNothingToShow();
    void audioPicture_data();
    void audioPicture();
    void loadingAnimationWinsOverSiteIcon();
    void heldAnimationWaitsForTheFirstPage_data();
    void heldAnimationWaitsForTheFirstPage();
    void heldAnimationWaitsForEveryHeldPage();
    void slowPaintsLeaveTheLoopToOtherWork();
    void clickOnAudioIconTogglesMuting();
    void speakerFollowsThePageSwap();
    void iconTravelsWithItsTab();

private:
    TabWidget *space(int tabs) { return openTabSpace(m_window, tabs); }

    static QImage picture(const QIcon &icon)
    {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, icon.pixmap(16, 16));
        return image;
    }

    // The 16 x 16 picture drawn in the middle of the icon, whatever size
    // the strip gave it.
    static QImage shown(TabIcon *icon)
    {
        QImage whole(icon->size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        // Without the background the strip would paint under it.
        icon->render(&whole, QPoint(), QRegion(), QWidget::RenderFlags());
        return whole.copy((whole.width() - 16) / 2, (whole.height() - 16) / 2, 16, 16);
    }

    static void setAudio(TabIcon *icon, bool audible)
    {
        QVERIFY(QMetaObject::invokeMethod(icon, "updateAudioIcon", Q_ARG(bool, audible)));
    }

    QPointer<BrowserWindow> m_window;
};

void TabIconTest::cleanup()
{
    delete m_window;
}

void TabIconTest::spriteFrames()
{
    // The loading sprite is 512 x 16: 32 square frames.
    QCOMPARE(TabIcon::frameCount(), 32);
}

void TabIconTest::collapsesWithNothingToShow()
{
    QWidget host;
    auto *icon = new TabIcon(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy resized(icon, &TabIcon::resized);

    // No tab, so no site icon: it collapses a little later, once.
    icon->updateIcon();
    QCOMPARE(icon->size(), QSize(16, 16));
    QVERIFY(waitForSignalCount(resized, 1, 1000));
    QCOMPARE(icon->size(), QSize(0, 0));
    QVERIFY(icon->isHidden());
    QTest::qWait(600);
    QCOMPARE(resized.count(), 1);

    icon->show();
    QVERIFY(icon->isHidden());

    // Sound brings it back at once, silence takes it away at once.
    setAudio(icon, true);
    QCOMPARE(icon->size(), QSize(16, 16));
    QVERIFY(icon->isVisible());
    QCOMPARE(icon->toolTip(), QStringLiteral("Mute tab"));
    QCOMPARE(resized.count(), 2);

    setAudio(icon, false);
    QCOMPARE(icon->size(), QSize(0, 0));
    QVERIFY(icon->isHidden());
    QCOMPARE(icon->toolTip(), QString());
    QCOMPARE(resized.count(), 3);
}

void TabIconTest::audioPicture_data()
{
    QTest::addColumn<bool>("muted");
    QTest::addColumn<bool>("audible");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("playing") << false << true << "audioplaying"
                             << "Mute tab";
    QTest::newRow("muted and silent") << true << false << "audiomuted"
                                      << "Unmut Tab";
    QTest::newRow("muted and playing") << true << true << "audiomuted"
                                       << "Unmut Tab";
    QTest::newRow("silent") << false << false << "webpage"
                            << "";
}

void TabIconTest::audioPicture()
{
    QFETCH(bool, muted);
    QFETCH(bool, audible);
    QFETCH(QString, picture);
    QFETCH(QString, toolTip);

    TabWidget *tabWidget = space(1);
    WebTab *tab = tabWidget->weTab(0);
    TabIcon *icon = tab->tabIcon();
    QVERIFY(icon);
    tab->setMuted(muted);
    QCOMPARE(tab->isMuted(), muted);

    setAudio(icon, audible);
    QCOMPARE(icon->toolTip(), toolTip);
    QVERIFY(icon->isVisible());
    const QString group = picture == QLatin1String("webpage") ? "other" : "tabs";
    QCOMPARE(shown(icon), TabIconTest::picture(Application::getAppIcon(picture, group)));
}

void TabIconTest::loadingAnimationWinsOverSiteIcon()
{
    TabWidget *tabWidget = space(1);
    TabIcon *icon = tabWidget->weTab(0)->tabIcon();
    const QImage site = picture(Application::getAppIcon("webpage", "other"));
    QCOMPARE(shown(icon), site);

    // A server that never answers keeps the page loading until stopped.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Kv::TabbedWebView *view = tabWidget->weTab(0)->webView();
    view->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    QVERIFY(waitFor([view] { return view->isLoading(); }));
    QVERIFY(shown(icon) != site);
    view->stop();
    QVERIFY(waitFor([icon, site] { return shown(icon) == site; }));
}

void TabIconTest::heldAnimationWaitsForTheFirstPage_data()
{
    QTest::addColumn<QString>("release");
    QTest::newRow("first page finishes") << "finish";
    QTest::newRow("first page goes") << "delete";
    QTest::newRow("first page never answers") << "silent";
}

void TabIconTest::heldAnimationWaitsForTheFirstPage()
{
    QFETCH(QString, release);

    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QUrl silentUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    TabWidget *tabWidget = space(1);
    TabIcon *icon = tabWidget->weTab(0)->tabIcon();
    Kv::TabbedWebView *view = tabWidget->weTab(0)->webView();
    view->load(silentUrl);
    QVERIFY(waitFor([view] { return view->isLoading(); }));
    const QImage running = shown(icon);
    QVERIFY(waitFor([icon, running] { return shown(icon) != running; }));

    // The page the animations wait for, apart from the tab that animates.
    QPointer<QWebEnginePage> first = new QWebEnginePage;
    if (release == QLatin1String("silent"))
        first->load(silentUrl);
    // Timed from the hold: a busy machine may stretch the short wait below
    // towards the hold's two-second limit.
    QElapsedTimer waited;
    waited.start();
    TabIcon::holdLoadingAnimationsUntilPainted(first);
    const QImage held = shown(icon);
    QTest::qWait(200);
    QCOMPARE(shown(icon), held);

    if (release == QLatin1String("finish"))
        first->setHtml(QStringLiteral("<p>first</p>"));
    else if (release == QLatin1String("delete"))
        delete first;
    QVERIFY(waitFor([icon, held] { return shown(icon) != held; }));
    if (release == QLatin1String("silent"))
        QVERIFY(waited.elapsed() > 1000);
    view->stop();
    delete first;
}

void TabIconTest::heldAnimationWaitsForEveryHeldPage()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TabWidget *tabWidget = space(1);
    TabIcon *icon = tabWidget->weTab(0)->tabIcon();
    Kv::TabbedWebView *view = tabWidget->weTab(0)->webView();
    view->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    QVERIFY(waitFor([view] { return view->isLoading(); }));

    // The pages of two windows restored together, each holding the clock.
    QPointer<QWebEnginePage> first = new QWebEnginePage;
    QPointer<QWebEnginePage> second = new QWebEnginePage;
    TabIcon::holdLoadingAnimationsUntilPainted(first);
    TabIcon::holdLoadingAnimationsUntilPainted(second);
    const QImage held = shown(icon);

    delete first;
    QTest::qWait(200);
    QCOMPARE(shown(icon), held);

    delete second;
    QVERIFY(waitFor([icon, held] { return shown(icon) != held; }));
    view->stop();
}

void TabIconTest::slowPaintsLeaveTheLoopToOtherWork()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    TabWidget *tabWidget = space(1);
    TabIcon *icon = tabWidget->weTab(0)->tabIcon();
    Kv::TabbedWebView *view = tabWidget->weTab(0)->webView();
    view->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    QVERIFY(waitFor([view, icon] { return view->isLoading() && icon->isVisible(); }));
    auto *cover = new SlowCover(icon);
    cover->setGeometry(icon->rect());
    cover->show();
    QVERIFY(waitFor([cover] { return cover->paints >= 2; }));

    // Each paint takes longer than the animation's interval; other work still
    // gets its turns of the loop between two steps, not one turn per paint.
    OneStepPerTurn work;
    const int paintsBefore = cover->paints;
    work.start();
    QVERIFY(waitFor([&work] { return work.steps >= 100; }, 30000));
    const int paints = cover->paints - paintsBefore;
    QVERIFY2(paints <= 10,
        qPrintable(QStringLiteral("%1 paints during 100 steps of other work").arg(paints)));

    // The icon still steps.
    const int paintsAfter = cover->paints;
    QVERIFY(waitFor([cover, paintsAfter] { return cover->paints >= paintsAfter + 3; }));
    view->stop();
}

void TabIconTest::clickOnAudioIconTogglesMuting()
{
    TabWidget *tabWidget = space(1);
    WebTab *tab = tabWidget->weTab(0);
    TabIcon *icon = tab->tabIcon();
    const QPoint centre(8, 8);

    // On the site icon a click belongs to the tab bar.
    QMouseEvent onSite(
        QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &onSite);
    QVERIFY(!onSite.isAccepted());
    QVERIFY(!tab->isMuted());

    setAudio(icon, true);
    QMouseEvent onAudio(
        QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &onAudio);
    QVERIFY(onAudio.isAccepted());
    QVERIFY(tab->isMuted());
    QVERIFY(waitFor([icon] { return icon->toolTip() == QLatin1String("Unmut Tab"); }));
}

void TabIconTest::speakerFollowsThePageSwap()
{
    TabWidget *tabWidget = space(2);
    WebTab *tab = tabWidget->weTab(1);
    TabIcon *icon = tab->tabIcon();
    tab->setMuted(true);
    QVERIFY(waitFor([icon] { return icon->toolTip() == QLatin1String("Unmut Tab"); }));

    // Unloading keeps the tab muted: the speaker and the page agree.
    tab->unload();
    QVERIFY(tab->isMuted());
    QCOMPARE(icon->toolTip(), QStringLiteral("Unmut Tab"));

    // A page put in by any other way starts with sound: the speaker goes.
    tab->webView()->setPage(new Kv::WebPage(nullptr));
    QVERIFY(!tab->isMuted());
    QCOMPARE(icon->toolTip(), QString());
}

void TabIconTest::iconTravelsWithItsTab()
{
    TabWidget *tabWidget = space(3);
    Kv::MainTabBar *strip = tabWidget->tabBar();
    const QTabBar::ButtonPosition position = strip->iconButtonPosition();
    WebTab *tab = tabWidget->weTab(1);
    QPointer<TabIcon> icon = tab->tabIcon();
    QCOMPARE(strip->tabButton(1, position), icon.data());

    tab->togglePinned();
    QCOMPARE(strip->tabButton(0, position), icon.data());
    tab->togglePinned();

    // The strip deletes the buttons of a tab it drops; the tab keeps its icon.
    tabWidget->detachTab(tab);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(icon);
    QCOMPARE(icon->parentWidget(), tab);

    const int index = tabWidget->insertView(1, tab, Application::SelectTab);
    QCOMPARE(strip->tabButton(index, position), icon.data());
    QVERIFY(icon->isVisible());
}

KV_WINDOW_TEST_MAIN(TabIconTest)
#include "tst_tabicon.moc"
