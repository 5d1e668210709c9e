#include "addressbar/addressbar.h"
#include "app/application.h"
#include "privacy/autofillnotification.h"
#include "privacy/pageformdata.h"
#include "privacy/passwordentry.h"
#include "web/html5permissionsnotification.h"
#include "web/siteicon.h"
#include "web/siteinfowidget.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/mainmenu.h"
#include "window/maintabbar.h"
#include "window/statusbarmessage.h"
#include "window/tabbar.h"
#include "window/tabwidget.h"
#include "window/tiplabel.h"
#include "window/toolbutton.h"

#include "../web/webtestapp.h"
#include "httpserver.h"

#include <QHash>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace {

double channel(int value)
{
    const double s = value / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double luminance(QRgb colour)
{
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour))
        + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b)
{
    double la = luminance(a);
    double lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// What a user sees of a widget: the area as painted on screen, with
// everything behind it (the window's own backgrounds included).
QImage onScreen(QWidget *widget, const QRect &area)
{
    QWidget *window = widget->window();
    const QRect inWindow(widget->mapTo(window, area.topLeft()), area.size());
    return window->grab(inWindow).toImage().convertToFormat(QImage::Format_RGB32);
}

// The commonest colour of the area is its background; the ink is the colour
// that stands out most against it (the core of the glyphs or icon strokes).
struct Reading
{
    QRgb background = 0;
    QRgb ink = 0;
    double ratio = 0;
};

Reading read(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    }
    Reading reading;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            reading.background = it.key();
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(it.key(), reading.background);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.ink = it.key();
        }
    }
    return reading;
}

QString colourName(QRgb colour)
{
    return QColor(colour).name();
}

} // namespace

// Every built-in theme keeps the browser's own texts and icons readable: the
// bars over a page, the popups, the link text, the menu bar, the tab strip
// and the address bar, each read from the real widgets as the theme paints
// them, against what lies behind them.
class ContrastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readable_data();
    void readable();

private:
    void check(const QString &what, QWidget *widget, QRect area = QRect());

    QPointer<Kv::BrowserWindow> m_window;
    QStringList m_failures;
    HttpServer m_server;
};

void ContrastTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_window = Kv::Application::instance()->getWindow();
    QVERIFY(m_window);
    QVERIFY(
        waitFor([this] { return m_window->tabWidget() && m_window->tabWidget()->count() > 0; }));
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void ContrastTest::cleanupTestCase()
{
    Kv::Application::instance()->loadTheme(
        QStringLiteral("kelvra-default"), QStringLiteral("dark"));
}

void ContrastTest::check(const QString &what, QWidget *widget, QRect area)
{
    if (!widget || !widget->isVisible()) {
        m_failures << what + QStringLiteral(": not shown");
        return;
    }
    if (area.isNull())
        area = widget->rect();
    const Reading reading = read(onScreen(widget, area));
    const QString line = QStringLiteral("%1: %2 on %3, %4:1")
                             .arg(what, colourName(reading.ink), colourName(reading.background))
                             .arg(reading.ratio, 0, 'f', 2);
    qDebug().noquote() << line;
    if (reading.ratio < 4.5)
        m_failures << line;
}

void ContrastTest::readable_data()
{
    QTest::addColumn<QString>("theme");
    for (const char *theme : { "kelvra-default", "kelvra-flat", "tumbra-theme", "Tintara",
             "dornix-like-light", "dornix-like-dark" })
        QTest::newRow(theme) << QString::fromLatin1(theme);
}

void ContrastTest::readable()
{
    QFETCH(QString, theme);
    m_failures.clear();
    Kv::Application *app = Kv::Application::instance();
    app->loadTheme(theme, QStringLiteral("dark"));

    Kv::TabWidget *tabWidget = m_window->tabWidget();
    while (tabWidget->count() < 2)
        tabWidget->addView(QUrl(QStringLiteral("about:blank")));
    tabWidget->setCurrentIndex(0);
    Kv::WebTab *tab = tabWidget->webTab(0);
    Kv::TabbedWebView *view = tab->webView();
    // A page with a long path: the bar dims all but the host, and the reload
    // button gets its icon with the first finished load.
    const QString path = QStringLiteral("/a/long/address/to/read/in/the/bar/past/its/host/name");
    m_server.setRoute(path.toUtf8(), "<p>page</p>");
    QVERIFY(loadAndWait(view, m_server.url(path)));
    for (int i = 0; i < 2; ++i)
        tabWidget->tabBar()->setTabText(i, QStringLiteral("Wide tab title to read"));

    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([bar] { return bar->text().endsWith(QLatin1String("host/name")); }));

    bool active = false;
    for (int i = 0; i < 5 && !active; ++i) {
        m_window->activateWindow();
        active = QTest::qWaitForWindowActive(m_window, 2000);
    }
    QVERIFY(active);
    // Only a bar without the keyboard dims its address.
    view->setFocus();
    QVERIFY(waitFor([bar] { return !bar->hasFocus(); }));
    tabWidget->statusBarMessage()->showMessage(QStringLiteral("http://example.test/a/link"));
    view->zoomIn();
    QVERIFY(QTest::qWaitForWindowExposed(tabWidget->statusBarMessage()->tipLabel()));
    check(QStringLiteral("link status text"), tabWidget->statusBarMessage()->tipLabel());
    QLabel *zoom = nullptr;
    for (QLabel *label : view->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().endsWith(QLatin1Char('%')))
            zoom = label;
    }
    check(QStringLiteral("zoom overlay"), zoom);

    auto *menuBar = qobject_cast<QMenuBar *>(m_window->menuWidget());
    QVERIFY(menuBar);
    check(QStringLiteral("menu bar"), menuBar, menuBar->actionGeometry(menuBar->actions().first()));

    QTabBar *strip = tabWidget->tabBar()->mainTabBar();
    for (int i = 0; i < 2; ++i) {
        // The text part of the tab: past the icon, short of the close button.
        const QRect rect = strip->tabRect(i);
        check(i == strip->currentIndex() ? QStringLiteral("current tab title")
                                         : QStringLiteral("other tab title"),
            strip, rect.adjusted(28, 5, -28, -5));
    }
    // The dimmed path, right of the host.
    check(QStringLiteral("address bar path"), bar,
        QRect(bar->width() / 3, 4, bar->width() / 4, bar->height() - 8));

    // Icons of the strip and the bar.
    for (const char *name : { "tabwidget-button-addtab", "tabwidget-button-mainmenu",
             "tabwidget-button-closedtabs", "tabwidget-button-listtabs" }) {
        for (QWidget *button : tabWidget->tabBar()->findChildren<QWidget *>(QLatin1String(name))) {
            if (button->isVisible())
                check(QStringLiteral("icon ") + QLatin1String(name), button);
        }
    }
    for (const char *name : { "addressbar-button-reload", "addressbar-siteicon" })
        check(QStringLiteral("icon ") + QLatin1String(name),
            bar->findChild<QWidget *>(QLatin1String(name)));
    QWidget *close = strip->findChild<QWidget *>(QStringLiteral("tabs-closebutton"));
    check(QStringLiteral("icon tabs-closebutton"), close);

    // The tab-space menu: an entry without an icon, so only its text is read.
    Kv::MainMenu *menu = nullptr;
    if (auto *button = tabWidget->tabBar()->findChild<Kv::ToolButton *>(
            QStringLiteral("tabwidget-button-mainmenu")))
        menu = qobject_cast<Kv::MainMenu *>(button->menu());
    QVERIFY(menu);
    menu->popup(m_window->mapToGlobal(QPoint(100, 100)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (QAction *action : menu->actions()) {
        if (action->icon().isNull() && !action->text().isEmpty() && !action->menu()) {
            check(QStringLiteral("menu entry"), menu,
                menu->actionGeometry(action).adjusted(20, 2, 0, -2));
            break;
        }
    }
    menu->close();

    auto *siteInfo = new Kv::SiteInfoWidget(tabWidget);
    siteInfo->showAt(bar->findChild<Kv::SiteIcon *>());
    QVERIFY(QTest::qWaitForWindowExposed(siteInfo));
    for (QLabel *label : siteInfo->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            check(QStringLiteral("site-information text"), label);
    }
    for (QPushButton *button : siteInfo->findChildren<QPushButton *>())
        check(QStringLiteral("site-information button"), button);
    siteInfo->close();

    // Bars over the page (they cover the top of the tab, the bar included).
    Kv::PageFormData form;
    form.username = QStringLiteral("someone");
    form.password = QStringLiteral("secret");
    QPointer<QWidget> saveLogin = new Kv::AutoFillNotification(
        QUrl(QStringLiteral("http://example.test/")), form, Kv::PasswordEntry());
    view->addNotification(saveLogin);
    QPointer<QWidget> permission = new Kv::HTML5PermissionsNotification(
        QUrl(QStringLiteral("http://example.test/")), view->page(), QWebEnginePage::Geolocation);
    view->addNotification(permission);
    QVERIFY(QTest::qWaitForWindowExposed(permission));
    for (QLabel *label : saveLogin->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            check(QStringLiteral("save-login question"), label);
    }
    for (QLabel *label : permission->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            check(QStringLiteral("permission question"), label);
    }
    delete saveLogin.data();
    delete permission.data();
    view->zoomReset();

    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

KV_WEB_TEST_MAIN(ContrastTest)

#include "tst_contrast.moc"
