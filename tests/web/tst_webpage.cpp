#include "app/settings.h"
#include "utils/externaljsobject.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "dialogreach.h"
#include "httpserver.h"
#include "webtestapp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEngineSettings>

#include <functional>

namespace {

// Gives the tests the engine's pop-up request.
class PopupPage : public Kv::WebPage
{
public:
    using Kv::WebPage::createWindow;
};

const QString busyScript = QStringLiteral(
    "(function() { var t = Date.now(); while (Date.now() - t < 1200) {} return 7; })()");

} // namespace

// The page: its published object, the style-injection script, alerts,
// pop-ups, local file watching, outside protocols and the waiting calls.
class WebPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void publishesThePageObject();
    void newChannelReplacesThePageObject();
    void styleSheetTextStaysText();
    void styleInjectionNeedsAHead();
    void alertsCanBeSilencedUntilTheNextNavigation();
    void scriptBoxesShowBoundedPlainText_data();
    void scriptBoxesShowBoundedPlainText();
    void popupsOpenAsTabs_data();
    void popupsOpenAsTabs();
    void popupWindowRequestOpensAWindow();
    void localFileReloadsWhenItChanges();
    void outsideProtocols();
    void unknownSchemesGoThroughTheQuestion();
    void subscriptionLinks();
    void logInsGoToTheLoginDialog();
    void executeJavaScriptWaitsAtMostItsTime();
    void executeJavaScriptSurvivesThePage();
    void scrollingReachesFarDownThePage();

    void openedByDesktop(const QUrl &url) { m_opened.append(url); }

private:
    // Runs `answer` on the next modal message box; false when none came.
    // With `passed`, waits only until that holds: what shows that a box
    // would have come by then.
    bool answerNextBox(const std::function<void(QMessageBox *)> &answer,
        const std::function<void()> &trigger, const std::function<bool()> &passed = {});
    Kv::TabWidget *tabWidget() const
    {
        return Kv::Application::instance()->getWindow()->tabWidget();
    }

    // What the stand-in for the desktop's opener was given, one address a line.
    QStringList desktopOpened() const
    {
        QFile file(m_dir.filePath(QStringLiteral("opened.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    HttpServer m_server;
    Kv::WebTab *m_tab = nullptr;
    QList<QUrl> m_opened;
    QTemporaryDir m_dir;
};

void WebPageTest::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    // The desktop's opener is a stand-in that notes what it was given.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
        + QFile::encodeName(m_dir.filePath(QStringLiteral("opened.txt"))) + "'\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    m_server.setRoute("/titled", "<html><head><title>Titled</title></head><body>t</body></html>");
    // The popup tests open windows from script without a click, which the
    // user has to allow.
    Kv::Settings().setValue(QStringLiteral("Web-Settings/allowJavaScriptOpenWindow"), true);
    Kv::Application::instance()->loadSettings();
    QVERIFY(waitFor([] {
        Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
        return window && window->tabWidget()->count() == 1;
    }));
}

void WebPageTest::init()
{
    m_tab = new Kv::WebTab;
    m_tab->resize(800, 600);
    m_tab->show();
    m_opened.clear();
}

void WebPageTest::cleanup()
{
    delete m_tab;
    m_tab = nullptr;
}

bool WebPageTest::answerNextBox(const std::function<void(QMessageBox *)> &answer,
    const std::function<void()> &trigger, const std::function<bool()> &passed)
{
    bool answered = false;
    const auto answerBox = [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            answered = true;
            answer(box);
        }
    };
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!answered)
            answerBox();
    });
    poll.start();
    trigger();
    waitFor([&] { return answered || (passed && passed()); });
    poll.stop();
    // A box shown just before `passed` held, between two looks.
    if (!answered)
        answerBox();
    return answered;
}

void WebPageTest::publishesThePageObject()
{
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));

    // The bootstrap script makes the page object window.external; its only
    // content is the form-filling object.
    QVERIFY(waitFor([view] {
        return evaluate(view, QStringLiteral("window.external && ('autoFill' in window.external)"))
            .toBool();
    }));
    QCOMPARE(view->page()->webChannel()->registeredObjects().keys(),
        QStringList { QStringLiteral("kelvra_object") });
    auto *object = qobject_cast<Kv::ExternalJsObject *>(
        view->page()->webChannel()->registeredObjects().value(QStringLiteral("kelvra_object")));
    QVERIFY(object);
    QCOMPARE(object->page(), view->page());

    // It goes with its page.
    QPointer<Kv::ExternalJsObject> guard(object);
    view->setPage(new Kv::WebPage);
    QVERIFY(waitFor([&] { return guard.isNull(); }));
}

void WebPageTest::newChannelReplacesThePageObject()
{
    Kv::WebPage *page = m_tab->webView()->page();
    QPointer<QObject> first
        = page->webChannel()->registeredObjects().value(QStringLiteral("kelvra_object"));
    QVERIFY(first);

    page->setupWebChannel();
    QVERIFY(first.isNull());
    QCOMPARE(page->webChannel()->registeredObjects().size(), 1);

    // Page script cannot delete the object it was given.
    QVERIFY(loadAndWait(m_tab->webView(), m_server.url(QStringLiteral("/titled"))));
    QPointer<QObject> current
        = page->webChannel()->registeredObjects().value(QStringLiteral("kelvra_object"));
    QVERIFY(waitFor([this] {
        return evaluate(m_tab->webView(), QStringLiteral("!!window.external")).toBool();
    }));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Not deleting")));
    evaluate(m_tab->webView(), QStringLiteral("window.external.deleteLater()"));
    QTest::qWait(300);
    QVERIFY(current);
}

void WebPageTest::styleSheetTextStaysText()
{
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));

    // Filter lists are outside input: no text may end the literal.
    const QString css = QStringLiteral("p{}'); document.title='pwned'; ('\\'\r\n") + QChar(0x2028)
        + QStringLiteral("\"); document.title='pwned2'; (\"");
    view->page()->runJavaScript(Kv::WebPage::setCSS(css), QWebEngineScript::ApplicationWorld);
    QVERIFY(waitFor([view] {
        return evaluate(view, QStringLiteral("document.getElementsByTagName('style').length"),
                   QWebEngineScript::ApplicationWorld)
                   .toInt()
            == 1;
    }));
    QCOMPARE(evaluate(view, QStringLiteral("document.getElementsByTagName('style')[0].textContent"),
                 QWebEngineScript::ApplicationWorld)
                 .toString(),
        css);
    QCOMPARE(view->title(), QStringLiteral("Titled"));
}

void WebPageTest::styleInjectionNeedsAHead()
{
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));
    evaluate(view, QStringLiteral("document.head.remove()"));
    evaluate(view, Kv::WebPage::setCSS(QStringLiteral("p{}")), QWebEngineScript::ApplicationWorld);
    QCOMPARE(
        evaluate(view, QStringLiteral("document.getElementsByTagName('style').length")).toInt(), 0);
}

void WebPageTest::alertsCanBeSilencedUntilTheNextNavigation()
{
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));

    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QVERIFY(answerNextBox(
        [&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            QVERIFY(box->checkBox());
            QCOMPARE(box->checkBox()->text(),
                QStringLiteral("Prevent this page from creating additional dialogues box."));
            box->checkBox()->setChecked(true);
            box->button(QMessageBox::Ok)->click();
        },
        [view] { view->page()->runJavaScript(QStringLiteral("alert('<b>hello</b>')")); }));
    QCOMPARE(title, QStringLiteral("JavaScript Alert - 127.0.0.1"));
    QCOMPARE(text, QStringLiteral("<b>hello</b>"));
    QCOMPARE(format, Qt::PlainText);

    // Silenced: the next alert returns at once without a box. The script
    // goes on past it only once a box would have been answered.
    QVERIFY(!answerNextBox([](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); },
        [view] {
            view->page()->runJavaScript(
                QStringLiteral("alert('again'); document.title = 'went on'"));
        },
        [view] { return view->title() == QLatin1String("went on"); }));
    QCOMPARE(view->title(), QStringLiteral("went on"));

    // A navigation lifts the silence.
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/other"))));
    QVERIFY(answerNextBox([](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); },
        [view] { view->page()->runJavaScript(QStringLiteral("alert('back')")); }));
}

void WebPageTest::scriptBoxesShowBoundedPlainText_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("lines"); // the text in many short lines, or in one
    const QStringList functions { "alert", "confirm", "prompt" };
    const QStringList titles { "JavaScript Alert - 127.0.0.1", "JavaScript Confirm - 127.0.0.1",
        "JavaScript Prompt - 127.0.0.1" };
    const QStringList answers { "undefined", "true", "typed" };
    for (int i = 0; i < functions.size(); ++i) {
        for (const bool lines : { false, true }) {
            QTest::newRow(qPrintable(functions.at(i) + (lines ? ", many lines" : "")))
                << functions.at(i) << titles.at(i) << answers.at(i) << lines;
        }
    }
}

// A page's text of any length reaches its box as plain text cut to what a
// box can show, and the page still gets its answer. A text of many short
// lines is cut where the box would leave the screen: the whole box, its
// buttons, check box and field are on the screen.
void WebPageTest::scriptBoxesShowBoundedPlainText()
{
    QFETCH(QString, function);
    QFETCH(QString, title);
    QFETCH(QString, answer);
    QFETCH(bool, lines);
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));

    // The box runs its own event loop: it is read and answered from there.
    QString shownTitle;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    bool answered = false;
    QRect box;
    QRect screen;
    QStringList outOfReach;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        answered = true;
        shownTitle = dialog->windowTitle();
        box = dialog->frameGeometry();
        screen = dialog->screen()->availableGeometry();
        outOfReach = controlsOutOfReach(dialog);
        if (auto *message = qobject_cast<QMessageBox *>(dialog)) {
            text = message->text();
            format = message->textFormat();
            message->button(QMessageBox::Ok)->click();
        } else if (auto *input = qobject_cast<QInputDialog *>(dialog)) {
            auto *label = input->findChild<QLabel *>();
            text = input->labelText();
            format = label && label->text() == text ? label->textFormat() : Qt::AutoText;
            input->setTextValue(QStringLiteral("typed"));
            input->accept();
        } else {
            dialog->reject();
        }
    });
    poll.start();
    const QString message = lines ? QStringLiteral("'x\\n'.repeat(1500000)")
                                  : QStringLiteral("'<b>' + 'x'.repeat(3000000)");
    view->page()->runJavaScript(
        QStringLiteral("document.title = String(%1(%2))").arg(function, message));
    QVERIFY(waitFor([&] { return answered; }));
    QCOMPARE(shownTitle, title);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(screen.contains(box),
        qPrintable(placeOnScreen(box, screen)));
    QVERIFY2(outOfReach.isEmpty(), qPrintable(outOfReach.join(QLatin1Char(' '))));
    if (lines) {
        // As much of the text as fits, the cut marked.
        QVERIFY2(text.size() > 20 && text.size() < 1000, qPrintable(QString::number(text.size())));
        QVERIFY(text.endsWith(QChar(0x2026)));
        QVERIFY(QStringLiteral("x\n").repeated(500).startsWith(text.chopped(1)));
    } else {
        QCOMPARE(text, QStringLiteral("<b>") + QString(996, QLatin1Char('x')) + QChar(0x2026));
    }
    QVERIFY(waitFor([&] { return view->title() == answer; }));
}

void WebPageTest::popupsOpenAsTabs_data()
{
    QTest::addColumn<QString>("features");
    QTest::newRow("tab") << QString();
    QTest::newRow("dialog") << QStringLiteral("width=300,height=200");
}

void WebPageTest::popupsOpenAsTabs()
{
    QFETCH(QString, features);
    Kv::TabWidget *tabs = tabWidget();
    Kv::WebTab *opener = tabs->webTab(tabs->addView(
        Kv::LoadRequest(m_server.url(QStringLiteral("/titled"))), Kv::Application::SelectTab));
    QVERIFY(opener);
    QVERIFY(waitFor([opener] { return opener->title() == QLatin1String("Titled"); }, 20000));
    const int count = tabs->count();

    const QString path = QStringLiteral("/popup-") + QTest::currentDataTag();
    opener->webView()->page()->runJavaScript(
        QStringLiteral("window.open('%1', '', '%2')").arg(path, features));
    QVERIFY(waitFor([&] { return tabs->count() == count + 1; }));
    QVERIFY(m_server.waitForRequest(path.toUtf8()));

    // Selected, and loaded in a page of the browser's own kind.
    Kv::WebTab *popup = tabs->webTab(-1);
    QVERIFY(popup != opener);
    QVERIFY(qobject_cast<Kv::WebPage *>(popup->webView()->page()));
    QVERIFY(waitFor([&] { return popup->url().path() == path; }));
    // Each page's input reaches its own view: the engine makes the pop-up's
    // render widget in the opener's view first, and then moves it.
    for (Kv::WebTab *tab : { opener, popup }) {
        Kv::TabbedWebView *view = tab->webView();
        QVERIFY(waitFor([view] { return view->inputWidget() != view; }));
        QCOMPARE(view->inputWidget()->parentWidget(), view);
    }

    tabs->closeTab(tabs->indexOf(popup));
    tabs->closeTab(tabs->indexOf(opener));
}

void WebPageTest::popupWindowRequestOpensAWindow()
{
    Kv::Application *app = Kv::Application::instance();
    const int windows = app->windowCount();
    auto *page = new PopupPage;
    m_tab->webView()->setWebPage(page);

    QWebEnginePage *popup = page->createWindow(QWebEnginePage::WebBrowserWindow);
    QVERIFY(qobject_cast<Kv::WebPage *>(popup));
    QCOMPARE(app->windowCount(), windows + 1);
    Kv::BrowserWindow *window = app->windows().first();
    QVERIFY(waitFor([&] { return window->tabWidget()->count() == 1; }));
    QCOMPARE(window->tabWidget()->webTab(0)->webView()->page(), popup);

    // A background tab of a view in no tab space goes to the last active
    // window, without being selected.
    Kv::BrowserWindow *target = app->getWindow();
    QVERIFY(target);
    const int before = target->tabWidget()->count();
    const int current = target->tabWidget()->currentIndex();
    QVERIFY(page->createWindow(QWebEnginePage::WebBrowserBackgroundTab));
    QCOMPARE(target->tabWidget()->count(), before + 1);
    QCOMPARE(target->tabWidget()->currentIndex(), current);

    QVERIFY(!page->createWindow(QWebEnginePage::WebWindowType(42)));

    QSignalSpy destroyed(window, &QObject::destroyed);
    window->close();
    QVERIFY(waitForSignalCount(destroyed, 1));
}

void WebPageTest::localFileReloadsWhenItChanges()
{
    const QString path = m_dir.filePath(QStringLiteral("page.html"));
    auto write = [&](const QByteArray &title) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<html><head><title>" + title + "</title></head><body></body></html>");
    };
    write("one");

    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, QUrl::fromLocalFile(path)));
    QCOMPARE(view->title(), QStringLiteral("one"));

    // The reload ends before anything else loads: its title can come first.
    QSignalSpy reloaded(view, &QWebEngineView::loadFinished);
    write("two");
    QVERIFY(waitFor([view] { return view->title() == QLatin1String("two"); }));
    QVERIFY(waitForSignalCount(reloaded, 1));

    // A folder shown afterwards ends the watching.
    QVERIFY(loadAndWait(view, QUrl::fromLocalFile(m_dir.path() + QLatin1Char('/'))));
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    write("three");
    QTest::qWait(1500);
    QCOMPARE(finished.size(), 0);
}

void WebPageTest::outsideProtocols()
{
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openedByDesktop");
    QDesktopServices::setUrlHandler(QStringLiteral("kvask"), this, "openedByDesktop");
    QDesktopServices::setUrlHandler(QStringLiteral("kvauto"), this, "openedByDesktop");
    QDesktopServices::setUrlHandler(QStringLiteral("kvblocked"), this, "openedByDesktop");
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Web-Settings/AutomaticallyOpenProtocols"),
            QStringList { QStringLiteral("kvauto") });
        settings.setValue(QStringLiteral("Web-Settings/BlockedProtocols"),
            QStringList { QStringLiteral("kvblocked"), QStringLiteral("mailto") });
    }
    Kv::WebPage *page = m_tab->webView()->page();

    // Mail always goes to the desktop; the lists decide without asking.
    page->handleUnknowProtocol(QUrl(QStringLiteral("mailto:someone@example.test")));
    page->handleUnknowProtocol(QUrl(QStringLiteral("kvauto:x")));
    page->handleUnknowProtocol(QUrl(QStringLiteral("kvblocked:x")));
    QCOMPARE(m_opened,
        (QList<QUrl> { QUrl(QStringLiteral("mailto:someone@example.test")),
            QUrl(QStringLiteral("kvauto:x")) }));

    // Asked: No with the box ticked refuses from now on. The page's address
    // is shown as text inside the question.
    m_opened.clear();
    QString text;
    QVERIFY(answerNextBox(
        [&](QMessageBox *box) {
            text = box->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Request of an external protocol"));
            box->checkBox()->setChecked(true);
            box->button(QMessageBox::No)->click();
        },
        [page] { page->handleUnknowProtocol(QUrl(QStringLiteral("kvask:a&b"))); }));
    QVERIFY(text.contains(QStringLiteral("<b>kvask</b>")));
    QVERIFY(text.contains(QStringLiteral("kvask:a&amp;b")));
    QVERIFY(m_opened.isEmpty());
    QVERIFY(Kv::Settings()
                .value(QStringLiteral("Web-Settings/BlockedProtocols"))
                .toStringList()
                .contains(QStringLiteral("kvask")));
    page->handleUnknowProtocol(QUrl(QStringLiteral("kvask:y")));
    QVERIFY(m_opened.isEmpty());

    // Yes with the box ticked opens, and opens without asking from now on.
    Kv::Settings().remove(QStringLiteral("Web-Settings/BlockedProtocols"));
    QVERIFY(answerNextBox(
        [](QMessageBox *box) {
            box->checkBox()->setChecked(true);
            box->button(QMessageBox::Yes)->click();
        },
        [page] { page->handleUnknowProtocol(QUrl(QStringLiteral("kvask:z"))); }));
    QCOMPARE(m_opened, QList<QUrl> { QUrl(QStringLiteral("kvask:z")) });
    page->handleUnknowProtocol(QUrl(QStringLiteral("kvask:w")));
    QCOMPARE(m_opened.size(), 2);

    // An address of any length shows cut to what the box can hold.
    QVERIFY(answerNextBox(
        [&](QMessageBox *box) {
            text = box->text();
            box->button(QMessageBox::No)->click();
        },
        [page] {
            page->handleUnknowProtocol(
                QUrl(QStringLiteral("kvlong:a&b") + QString(3000000, QLatin1Char('a'))));
        }));
    QVERIFY(text.contains(
        QStringLiteral("kvlong:a&amp;b") + QString(989, QLatin1Char('a')) + QChar(0x2026)));
    QVERIFY2(text.size() < 1300, qPrintable(QString::number(text.size())));
    QVERIFY(m_opened.size() == 2);

    for (const char *scheme : { "mailto", "kvask", "kvauto", "kvblocked" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Addresses the engine cannot show reach the desktop only through the
// page's question and its lists, and only after a click.
void WebPageTest::unknownSchemesGoThroughTheQuestion()
{
    Kv::WebView *view = m_tab->webView();
    Kv::Settings().remove(QStringLiteral("Web-Settings/BlockedProtocols"));
    Kv::Settings().remove(QStringLiteral("Web-Settings/AutomaticallyOpenProtocols"));
    QFile::remove(m_dir.filePath(QStringLiteral("opened.txt")));
    // Two links side by side: the one under test and a probe whose question
    // shows that the clicks before it have been dealt with.
    m_server.setRoute("/outside",
        "<html><body style='margin:0'>"
        "<a href='kvtestproto://clicked/secret' style='position:absolute;left:0;top:0;"
        "width:300px;height:300px'>outside</a>"
        "<a href='kvprobe://probe' style='position:absolute;left:400px;top:0;"
        "width:300px;height:300px'>probe</a></body></html>");
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/outside"))));
    QVERIFY(waitFor([view] { return view->inputWidget() != view; }));
    auto click = [view](int x) {
        return [view, x] {
            QWidget *input = view->inputWidget();
            QTest::mouseMove(input, QPoint(x, 100));
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(x, 100));
        };
    };
    // Clicks the probe and says no to its question; false when the question
    // that came was not the probe's.
    auto probe = [&] {
        QString text;
        const bool asked = answerNextBox(
            [&](QMessageBox *box) {
                text = box->text();
                box->button(QMessageBox::No)->click();
            },
            click(500));
        return asked && text.contains(QStringLiteral("<b>kvprobe</b>"));
    };

    // A click asks; "No" with the box ticked blocks the protocol.
    QString text;
    QVERIFY(answerNextBox(
        [&](QMessageBox *box) {
            text = box->text();
            box->checkBox()->setChecked(true);
            box->button(QMessageBox::No)->click();
        },
        click(100)));
    QVERIFY(text.contains(QStringLiteral("kvtestproto://clicked/secret")));
    QCOMPARE(Kv::Settings().value(QStringLiteral("Web-Settings/BlockedProtocols")).toStringList(),
        QStringList { QStringLiteral("kvtestproto") });

    // Blocked: the next click asks nothing, the probe's question comes next.
    click(100)();
    QVERIFY(probe());
    QVERIFY(desktopOpened().isEmpty());

    // Allowed once: the address goes to the desktop.
    Kv::Settings().remove(QStringLiteral("Web-Settings/BlockedProtocols"));
    QVERIFY(answerNextBox([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); },
        click(100)));
    QVERIFY(waitFor([this] { return !desktopOpened().isEmpty(); }));
    QCOMPARE(desktopOpened(), QStringList { QStringLiteral("kvtestproto://clicked/secret") });

    // A script without a click opens nothing and asks nothing, whatever the
    // lists say.
    Kv::Settings().setValue(QStringLiteral("Web-Settings/AutomaticallyOpenProtocols"),
        QStringList { QStringLiteral("kvtestproto") });
    QVariant done = view->page()->executeJavaScript(
        QStringLiteral("location.href = 'kvtestproto://scripted/secret'; 1"), 0, 5000);
    QCOMPARE(done, QVariant(1));
    QVERIFY(probe());
    QCOMPARE(desktopOpened(), QStringList { QStringLiteral("kvtestproto://clicked/secret") });
    Kv::Settings().remove(QStringLiteral("Web-Settings/AutomaticallyOpenProtocols"));
}

void WebPageTest::subscriptionLinks()
{
    Kv::WebView *view = m_tab->webView();
    // The engine hands on links of schemes it does not know even from
    // scripts here; the stand-in opener shows what reaches the desktop.
    view->page()->settings()->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowAllUnknownUrlSchemes);
    QFile::remove(m_dir.filePath(QStringLiteral("opened.txt")));
    const QString list = QString::fromUtf8(
        QUrl::toPercentEncoding(m_server.url(QStringLiteral("/list.txt")).toString()));
    const QString titled = QStringLiteral("abp:subscribe?location=%1&title=Test%20List").arg(list);
    const QString untitled = QStringLiteral("abp:subscribe?location=%1").arg(list);

    // One link that fills the page, so that a click anywhere follows it.
    auto showLink = [&](const QString &link) {
        m_server.setRoute("/subscribe",
            QByteArray("<html><body style='margin:0'><a href='") + link.toUtf8()
                + "' style='display:block;width:100%;height:500px'>subscribe</a></body></html>");
        return loadAndWait(view, m_server.url(QStringLiteral("/subscribe")));
    };
    auto click = [view] {
        QWidget *input = view->inputWidget();
        QTest::mouseMove(input, QPoint(100, 100));
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    };

    // A clicked link with a location and a title is offered to the ad
    // blocker and never followed.
    QVERIFY(showLink(titled));
    QVERIFY(waitFor([view] { return view->inputWidget() != view; }));
    QString boxTitle;
    QVERIFY(answerNextBox(
        [&](QMessageBox *box) {
            boxTitle = box->windowTitle();
            box->button(QMessageBox::No)->click();
        },
        click));
    QCOMPARE(boxTitle, QStringLiteral("AdBlock Subscription"));
    QVERIFY(desktopOpened().isEmpty());
    QVERIFY(!m_server.hasRequest("/list.txt"));

    // A script cannot raise the question, nor hand the link on. Nothing the
    // page shows marks the refusal: the question gets a second to come.
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!answerNextBox([](QMessageBox *box) { box->button(QMessageBox::No)->click(); },
        [&] { view->page()->runJavaScript(QStringLiteral("location.href = '%1'").arg(titled)); },
        [&] { return waited.elapsed() >= 1000; }));
    QVERIFY(desktopOpened().isEmpty());

    // Without a title the ad blocker says nothing; the link is one of a
    // scheme the engine cannot show, which the user is asked about.
    QVERIFY(showLink(untitled));
    QString boxText;
    QVERIFY(answerNextBox(
        [&](QMessageBox *box) {
            boxTitle = box->windowTitle();
            boxText = box->text();
            box->button(QMessageBox::Yes)->click();
        },
        click));
    QCOMPARE(boxTitle, QStringLiteral("Request of an external protocol"));
    QVERIFY(boxText.contains(QStringLiteral("<b>abp</b>")));
    // The one address handed on, the links before it not: each would have
    // reached the stand-in opener first.
    QVERIFY(waitFor([this] { return !desktopOpened().isEmpty(); }));
    QCOMPARE(desktopOpened().size(), 1);
    QVERIFY(desktopOpened().constFirst().startsWith(QStringLiteral("abp:subscribe?location=")));
    QVERIFY(!desktopOpened().constFirst().contains(QStringLiteral("title=")));
}

void WebPageTest::logInsGoToTheLoginDialog()
{
    HttpServer::Response challenge;
    challenge.status = 401;
    challenge.headers.append(
        qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Members\"")));
    challenge.body = "<html><body>no</body></html>";
    m_server.setRoute("/members", challenge);

    Kv::WebView *view = m_tab->webView();
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    bool asked = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
        if (!asked && fields.size() >= 2) {
            asked = true;
            fields.at(0)->setText(QStringLiteral("user"));
            fields.at(1)->setText(QStringLiteral("secret"));
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    poll.start(20);
    view->load(m_server.url(QStringLiteral("/members")));
    QVERIFY(waitForSignalCount(finished, 1, 20000));
    poll.stop();

    QVERIFY(asked);
    bool answered = false;
    const auto requests = m_server.requests();
    for (const HttpServer::Request &request : requests)
        answered = answered
            || request.headers.value("authorization")
                == "Basic " + QByteArray("user:secret").toBase64();
    QVERIFY(answered);
}

void WebPageTest::executeJavaScriptWaitsAtMostItsTime()
{
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));
    QCOMPARE(
        view->page()
            ->executeJavaScript(QStringLiteral("6 * 7"), QWebEngineScript::ApplicationWorld, 5000)
            .toInt(),
        42);

    QElapsedTimer timer;
    timer.start();
    const QVariant late
        = view->page()->executeJavaScript(busyScript, QWebEngineScript::MainWorld, 300);
    QVERIFY(!late.isValid());
    QVERIFY(timer.elapsed() < 1100);

    // The late answer is dropped; the next call gets its own.
    QCOMPARE(view->page()
                 ->executeJavaScript(QStringLiteral("'next'"), QWebEngineScript::MainWorld, 5000)
                 .toString(),
        QStringLiteral("next"));
}

void WebPageTest::executeJavaScriptSurvivesThePage()
{
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));
    Kv::WebPage *page = view->page();

    // The tab (with view and page) goes away while the call waits.
    QTimer::singleShot(200, this, [this] {
        delete m_tab;
        m_tab = nullptr;
    });
    const QVariant value = page->executeJavaScript(busyScript, QWebEngineScript::MainWorld, 3000);
    QVERIFY(!m_tab);
    QVERIFY(!value.isValid());
}

// Scrolling the page by and to a position lands exactly there, however far
// down a long page the position is.
void WebPageTest::scrollingReachesFarDownThePage()
{
    Kv::WebView *view = m_tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/titled"))));
    evaluate(view, QStringLiteral("document.body.style.height = '3000000px'"));
    const auto scrollY = [view] { return evaluate(view, QStringLiteral("window.scrollY")).toInt(); };

    view->page()->setScrollPosition(QPointF(0, 1234567));
    QVERIFY(waitFor([&] { return scrollY() == 1234567; }));
    view->page()->scroll(0, -480);
    QVERIFY(waitFor([&] { return scrollY() == 1234087; }));
}

KV_WEB_TEST_MAIN(WebPageTest)
#include "tst_webpage.moc"
