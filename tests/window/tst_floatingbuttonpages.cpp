#include "addressbar/addressbar.h"
#include "app/application.h"
#include "app/settings.h"
#include "preferences/aboutdialog.h"
#include "preferences/preferencesdialog.h"
#include "privacy/autofillnotification.h"
#include "web/html5permissionsnotification.h"
#include "web/tabbedwebview.h"
#include "web/webinspector.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/maquettegridmanager.h"
#include "window/rootfloatingbutton.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "germaninterface.h"
#include "../web/webtestapp.h"
#include "patternmenu.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::FloatingButton;
using Kv::RootFloatingButton;
using Kv::TabWidget;
using Kv::WebTab;

Q_DECLARE_METATYPE(QMargins)

namespace {

bool settled(RootFloatingButton *root)
{
    for (FloatingButton *button : root->buttons()) {
        if (button->isMoving())
            return false;
    }
    return true;
}

// The part of the widget on screen: its rectangle cut by every ancestor's,
// in global coordinates.
QRect visibleGlobalRect(const QWidget *widget)
{
    QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        rect &= QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    return rect;
}

bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QTabBar *>(widget)
        || qobject_cast<const QWebEngineView *>(widget);
}

// The least width a layout gives the widget: the one set on it, else the
// one it asks for.
int leastWidth(const QWidget *widget)
{
    return qMax(widget->minimumWidth(), widget->minimumSizeHint().width());
}

// The first of the page's own buttons (OK, Cancel, Apply) that is not seen
// whole, named; empty when all are. A button squeezed below its least width
// is seen whole but cut all the same: its text no longer fits.
QString cutDialogButton(QWidget *page)
{
    for (QDialogButtonBox *box : page->findChildren<QDialogButtonBox *>()) {
        for (QAbstractButton *button : box->buttons()) {
            const QRect whole(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (visibleGlobalRect(button) != whole)
                return QStringLiteral("\"%1\" is cut").arg(button->text());
            if (button->width() < leastWidth(button))
                return QStringLiteral("\"%1\" is %2 px wide, at least %3 px needed")
                    .arg(button->text())
                    .arg(button->width())
                    .arg(leastWidth(button));
        }
    }
    return QString();
}

// The first control of the page that the floating button covers, named;
// empty when the button covers none.
QString coveredControl(BrowserWindow *window, QWidget *page)
{
    RootFloatingButton *root = window->floatingButton();
    QVector<QRect> buttons { QRect(root->mapToGlobal(QPoint(0, 0)), root->size()) };
    for (FloatingButton *button : root->buttons()) {
        if (button->isVisible())
            buttons.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    }
    QList<QWidget *> controls = page->findChildren<QWidget *>();
    controls.prepend(page);
    for (QWidget *control : qAsConst(controls)) {
        if (!control->isVisible() || !isControl(control))
            continue;
        const QRect rect = visibleGlobalRect(control);
        for (const QRect &button : qAsConst(buttons)) {
            if (rect.intersects(button)) {
                const auto *text = qobject_cast<QAbstractButton *>(control);
                return QStringLiteral("%1 \"%2\" %3 at %4,%5 %6x%7 under a button at %8,%9")
                    .arg(QString::fromLatin1(control->metaObject()->className()),
                        text ? text->text() : QString(), control->objectName())
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height())
                    .arg(button.x())
                    .arg(button.y());
            }
        }
    }
    return QString();
}

// What the question bars' area of the tab covers beyond its bars, said; empty
// when it covers no more than them, above or below: bars that sit lower in
// the tab leave the address bar and the page above them in view.
QString overBars(WebTab *tab)
{
    const auto *area = tab->findChild<QWidget *>(QStringLiteral("webtab-notifications"));
    if (!area || !area->isVisible())
        return QStringLiteral("no question bar is shown");
    QRect bars;
    for (const QWidget *bar : area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible())
            bars |= bar->geometry();
    }
    // In the tool bar layout the address bar lies above the tab, outside it.
    const QRect address(tab->mapFromGlobal(tab->addressBar()->mapToGlobal(QPoint(0, 0))),
        tab->addressBar()->size());
    const QRect covers = area->geometry();
    if (bars.top() == 0 && bars.bottom() == area->height() - 1)
        return QString();
    return QStringLiteral("the bars' area covers the tab from %1 to %2, its bars from %3 to %4, "
                          "the address bar lies from %5 to %6")
        .arg(covers.top())
        .arg(covers.bottom())
        .arg(covers.top() + bars.top())
        .arg(covers.top() + bars.bottom())
        .arg(address.top())
        .arg(address.bottom());
}

// What of a question bar is not seen whole in its tab or cannot be reached,
// said; empty when its icon, question and every control it shows lie whole
// inside the tab, out from under the floating button, each control as wide
// as its text needs and the question as tall as its lines.
QString unreachedInBar(BrowserWindow *window, WebTab *tab, QWidget *bar)
{
    const QRect inTab(tab->mapToGlobal(QPoint(0, 0)), tab->size());
    for (QWidget *part : bar->findChildren<QWidget *>()) {
        const auto *button = qobject_cast<QAbstractButton *>(part);
        const auto *label = qobject_cast<QLabel *>(part);
        // The icon is drawn to the size the bar gives it.
        const bool icon = label && label->text().isEmpty();
        if (icon)
            label = nullptr;
        if (!part->isVisible() || part->isWindow() || (!label && !button && !icon))
            continue;
        const QString name = button ? QStringLiteral("\"%1\"").arg(button->text())
            : icon                  ? QStringLiteral("the icon")
                                    : QStringLiteral("the question");
        const QRect whole(part->mapToGlobal(QPoint(0, 0)), part->size());
        if (!inTab.contains(whole) || visibleGlobalRect(part) != whole) {
            return QStringLiteral("%1 at %2,%3 %4x%5 is cut in a tab of %6x%7")
                .arg(name)
                .arg(whole.x() - inTab.x())
                .arg(whole.y() - inTab.y())
                .arg(whole.width())
                .arg(whole.height())
                .arg(inTab.width())
                .arg(inTab.height());
        }
        if (button && button->width() < leastWidth(part)) {
            return QStringLiteral("%1 is %2 px wide, at least %3 px needed")
                .arg(name)
                .arg(button->width())
                .arg(leastWidth(part));
        }
        if (label && label->wordWrap() && label->heightForWidth(label->width()) > label->height()) {
            return QStringLiteral("%1 is %2 px tall, its lines need %3 px")
                .arg(name)
                .arg(label->height())
                .arg(label->heightForWidth(label->width()));
        }
        if (label && !label->wordWrap() && label->width() < label->minimumSizeHint().width()) {
            return QStringLiteral("%1 is %2 px wide, its line needs %3 px")
                .arg(name)
                .arg(label->width())
                .arg(label->minimumSizeHint().width());
        }
        if (RootFloatingButton *root = window->floatingButton()) {
            QVector<QRect> buttons { QRect(root->mapToGlobal(QPoint(0, 0)), root->size()) };
            for (FloatingButton *floating : root->buttons()) {
                if (floating->isVisible())
                    buttons.append(QRect(floating->mapToGlobal(QPoint(0, 0)), floating->size()));
            }
            for (const QRect &floating : qAsConst(buttons)) {
                if (whole.intersects(floating))
                    return QStringLiteral("%1 lies under a floating button").arg(name);
            }
        }
    }
    return QString();
}

// Where the bar's question and controls do not share one line, said.
QString notOneLine(QWidget *bar)
{
    int top = -1;
    int bottom = -1;
    for (QWidget *part : bar->findChildren<QWidget *>()) {
        // A tool tip the bar shows is a window of its own.
        if (!part->isVisible() || part->isWindow())
            continue;
        const QRect rect(part->mapTo(bar, QPoint(0, 0)), part->size());
        if (top >= 0 && (rect.top() > bottom || rect.bottom() < top)) {
            return QStringLiteral("the bar takes more than one line: a part lies from %1 to %2, "
                                  "%3 from %4 to %5")
                .arg(top)
                .arg(bottom)
                .arg(QString::fromLatin1(part->metaObject()->className()))
                .arg(rect.top())
                .arg(rect.bottom());
        }
        top = top < 0 ? rect.top() : qMax(top, rect.top());
        bottom = bottom < 0 ? rect.bottom() : qMin(bottom, rect.bottom());
    }
    return QString();
}

// What a person reads of a text that Qt may take for markup, the marks that
// show nothing (where a line may break) left out.
QString readable(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    QString plain = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))
        ? QTextDocumentFragment::fromHtml(text).toPlainText()
        : text;
    plain.replace(QChar::LineSeparator, QLatin1Char(' '));
    plain.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    return plain.remove(QChar(0x200B));
}

// The bar's question: its label that holds text.
QLabel *questionOf(QWidget *bar)
{
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            return label;
    }
    return nullptr;
}

// What the question hides of the names from outside it holds (a host, a
// login name), or what its tool tip lacks, said; empty when the question
// shows the end of each name (there the site's own name stands), no word of
// it runs out of its label, and the tool tip the pointer brings over the
// question holds the whole origin and every name, as the characters they
// are.
QString hiddenName(QWidget *bar, const QStringList &names, const QStringList &whole)
{
    QLabel *question = questionOf(bar);
    if (!question)
        return QStringLiteral("the bar has no question");
    const QString shown = readable(question->text(), question->textFormat());
    for (const QString &name : names) {
        if (!shown.contains(name.right(16)))
            return QStringLiteral("the question \"%1\" does not show the end of %2")
                .arg(shown, name);
    }
    // A word longer than the label is cut at its right edge, without an
    // ellipsis. A label asks for the width at which none of its lines runs
    // out of it as its least width: a plain QLabel for its longest word.
    if (question->width() < question->minimumSizeHint().width()) {
        return QStringLiteral("the question is %1 px wide, its longest word needs %2 px")
            .arg(question->width())
            .arg(question->minimumSizeHint().width());
    }
    QToolTip::hideText();
    const QPoint centre = question->rect().center();
    QHelpEvent event(QEvent::ToolTip, centre, question->mapToGlobal(centre));
    QApplication::sendEvent(question, &event);
    const QString tip = readable(QToolTip::text());
    QToolTip::hideText();
    for (const QString &name : whole) {
        if (!tip.contains(name))
            return QStringLiteral("the tool tip \"%1\" does not hold %2").arg(tip, name);
    }
    return QString();
}

// Where the bar's two answers, its last two buttons, do not sit side by side
// on one line, said.
QString answersApart(QWidget *bar)
{
    QVector<QPushButton *> buttons;
    for (QPushButton *button : bar->findChildren<QPushButton *>()) {
        if (button->isVisible())
            buttons.append(button);
    }
    if (buttons.size() < 2)
        return QStringLiteral("the bar shows fewer than two answers");
    const QPushButton *first = buttons.at(buttons.size() - 2);
    const QPushButton *second = buttons.last();
    const QRect one(first->mapTo(bar, QPoint(0, 0)), first->size());
    const QRect other(second->mapTo(bar, QPoint(0, 0)), second->size());
    if (one.top() <= other.bottom() && other.top() <= one.bottom())
        return QString();
    return QStringLiteral("\"%1\" at %2,%3 and \"%4\" at %5,%6 are on different lines")
        .arg(first->text())
        .arg(one.x())
        .arg(one.y())
        .arg(second->text())
        .arg(other.x())
        .arg(other.y());
}

// Where a bar made its tab wider than its controls need, said: a tab that a
// bar widens is as wide as the bar's widest line of controls, the answers side
// by side, and not as wide as a word of its question from outside.
QString widerThanAnswers(QWidget *bar, int before, int after)
{
    if (after <= before)
        return QString();
    const int margin = bar->layout()->contentsMargins().left();
    int start = bar->width();
    for (QAbstractButton *control : bar->findChildren<QAbstractButton *>()) {
        if (control->isVisible())
            start = qMin(start, control->mapTo(bar, QPoint(0, 0)).x());
    }
    if (start <= margin + 1)
        return QString();
    return QStringLiteral("the tab grew from %1 to %2 px, its controls start %3 px in")
        .arg(before)
        .arg(after)
        .arg(start);
}

// Where the root and each action button that is out sit, in the window.
QVector<QRect> buttonPlaces(RootFloatingButton *root)
{
    QVector<QRect> places { root->geometry() };
    for (FloatingButton *button : root->buttons()) {
        if (button->isVisible())
            places.append(button->geometry());
    }
    return places;
}

// The page in a tab sits where the margins of its column put it: the room
// it makes for the floating button is laid out.
bool laidOut(QWidget *page)
{
    const QLayout *layout = page->parentWidget()->layout();
    return layout && page->geometry() == layout->contentsRect();
}

// Where the page lies in the window, and what its column gives up.
QString pagePlace(BrowserWindow *window, QWidget *page)
{
    const QRect rect(page->mapTo(window, QPoint(0, 0)), page->size());
    const QMargins margins = page->parentWidget()->layout()->contentsMargins();
    return QStringLiteral("%1,%2 %3x%4, margins %5 %6 %7 %8")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(margins.left())
        .arg(margins.top())
        .arg(margins.right())
        .arg(margins.bottom());
}

QString describe(const QVector<QRect> &places)
{
    QStringList text;
    for (const QRect &place : places)
        text.append(QStringLiteral("%1,%2").arg(place.x()).arg(place.y()));
    return text.join(QLatin1Char(' '));
}

// Picks a theme on the preferences' Appearance page and presses Apply, as a
// person does.
bool applyTheme(Kv::PreferencesDialog *dialog, const QString &theme)
{
    QListWidget *themes = nullptr;
    QListWidgetItem *item = nullptr;
    for (QListWidget *list : dialog->findChildren<QListWidget *>()) {
        for (int row = 0; !item && row < list->count(); ++row) {
            if (list->item(row)->data(Qt::UserRole).toString() == theme) {
                themes = list;
                item = list->item(row);
            }
        }
    }
    if (!item)
        return false;
    themes->setCurrentItem(item);
    QPushButton *apply = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply);
    QTest::mouseClick(apply, Qt::LeftButton);
    return Kv::Settings().value(QStringLiteral("Themes/currentTheme")).toString() == theme;
}

} // namespace

// The browser's own pages (preferences, managers, about) and the developer
// tools under the floating button: every control stays within reach in each
// of its layouts, while web pages keep the button over them.
class FloatingButtonPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void clearance_data();
    void clearance();
    void pagesKeepClear_data();
    void pagesKeepClear();
    void themesKeepButtonsInPlace_data();
    void themesKeepButtonsInPlace();
    void pagesLeaveGridAlone_data();
    void pagesLeaveGridAlone();
    void pagesBesideTheColumn_data();
    void pagesBesideTheColumn();
    void barsInNarrowSpaceKeepClear_data();
    void barsInNarrowSpaceKeepClear();
    void questionBarsWholeAtEveryWidth_data();
    void questionBarsWholeAtEveryWidth();

private:
    static BrowserWindow *window() { return Application::instance()->getWindow(); }
};

void FloatingButtonPagesTest::initTestCase()
{
    QVERIFY(waitFor([] {
        BrowserWindow *w = window();
        return w && w->tabWidget() && w->tabWidget()->count() >= 1 && w->floatingButton();
    }));
    window()->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void FloatingButtonPagesTest::cleanup()
{
    // Every tab but one web tab goes, so each row starts from a plain page.
    TabWidget *tabs = window()->tabWidget();
    while (tabs->count() > 1) {
        const int before = tabs->count();
        tabs->closeTab(tabs->count() - 1);
        QVERIFY(waitFor([&] { return tabs->count() < before; }));
    }
    if (WebTab *tab = tabs->weTab(); tab && tab->haveInspector())
        tab->toggleWebInspector();
    if (WebTab *tab = tabs->weTab()) {
        qDeleteAll(tab->findChildren<Kv::AutoFillNotification *>());
        qDeleteAll(tab->findChildren<Kv::HTML5PermissionsNotification *>());
    }
}

void FloatingButtonPagesTest::clearance_data()
{
    QTest::addColumn<QRect>("footprint");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QMargins>("margins");

    // On an area of 1000 x 600 at (100, 50).
    const QSize any(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QTest::newRow("apart") << QRect(0, 0, 48, 48) << any << QMargins();
    QTest::newRow("touching") << QRect(1100, 50, 48, 48) << any << QMargins();
    QTest::newRow("right column") << QRect(1004, 50, 48, 432) << any << QMargins(0, 0, 96, 0);
    QTest::newRow("left column") << QRect(100, 50, 48, 432) << any << QMargins(48, 0, 0, 0);
    QTest::newRow("top row") << QRect(100, 50, 432, 48) << any << QMargins(0, 48, 0, 0);
    QTest::newRow("bottom row") << QRect(100, 554, 432, 48) << any << QMargins(0, 0, 0, 96);
    QTest::newRow("wider than the area") << QRect(0, 40, 2000, 60) << any << QMargins(0, 50, 0, 0);
    // A band of 98 px across costs less than one of 200 px down the side.
    QTest::newRow("near the top") << QRect(900, 100, 48, 48) << any << QMargins(0, 98, 0, 0);
    // The contents cannot spare the cheapest band: the next one that fits.
    QTest::newRow("right column, narrow page")
        << QRect(1004, 50, 48, 432) << QSize(50, 600) << QMargins(0, 432, 0, 0);
    QTest::newRow("near the top, no room in height")
        << QRect(900, 100, 48, 48) << QSize(1000, 0) << QMargins(0, 0, 200, 0);
    // None fits whole: the band that leaves the least under the button.
    QTest::newRow("right column, no room for a whole band")
        << QRect(1004, 50, 48, 432) << QSize(50, 100) << QMargins(0, 100, 0, 0);
    QTest::newRow("no room") << QRect(1004, 50, 48, 432) << QSize(0, 0) << QMargins();
}

void FloatingButtonPagesTest::clearance()
{
    QFETCH(QRect, footprint);
    QFETCH(QSize, room);
    QFETCH(QMargins, margins);
    const QRect area(100, 50, 1000, 600);
    const QMargins clearance = RootFloatingButton::clearance(area, footprint, room);
    QVERIFY2(clearance == margins,
        qPrintable(QStringLiteral("%1 %2 %3 %4")
                       .arg(clearance.left())
                       .arg(clearance.top())
                       .arg(clearance.right())
                       .arg(clearance.bottom())));
    // The band is never deeper than the room; one that fits leaves what
    // remains of the area clear of the footprint.
    QVERIFY(clearance.left() + clearance.right() <= room.width());
    QVERIFY(clearance.top() + clearance.bottom() <= room.height());
    if (room == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        QVERIFY(!area.marginsRemoved(margins).intersects(footprint));
}

void FloatingButtonPagesTest::pagesKeepClear_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");

    const QStringList entries { QStringLiteral("Right Toolbar"), QStringLiteral("Bottom Toolbar"),
        QStringLiteral("Top Toolbar"), QStringLiteral("Left Toolbar"), QStringLiteral("Floating") };
    const QStringList pages { QStringLiteral("passwords"), QStringLiteral("window templates"),
        QStringLiteral("bookmarks"), QStringLiteral("about"), QStringLiteral("inspector"),
        QStringLiteral("password bar"), QStringLiteral("permission bar") };
    for (const QString &entry : entries) {
        for (const QString &page : pages)
            QTest::newRow(qPrintable(entry + QLatin1Char(' ') + page)) << entry << page;
    }
}

void FloatingButtonPagesTest::pagesKeepClear()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);

    BrowserWindow *w = window();
    TabWidget *space = w->tabWidget();
    RootFloatingButton *root = w->floatingButton();
    QVERIFY(root);
    // Floating from where the default layout left it, near the top right.
    choosePattern(root, QStringLiteral("Right Toolbar"));
    if (entry != QLatin1String("Right Toolbar"))
        choosePattern(root, entry);
    QVERIFY(waitFor([root] { return settled(root); }));

    QPointer<QWidget> shown;
    if (page == QLatin1String("passwords")) {
        auto *dialog = new Kv::PreferencesDialog(space, space);
        space->addApplication(dialog);
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
        QVERIFY(list);
        const QList<QListWidgetItem *> items
            = list->findItems(QStringLiteral("Password Manager"), Qt::MatchExactly);
        QCOMPARE(items.count(), 1);
        list->setCurrentItem(items.first());
        shown = dialog;
    } else if (page == QLatin1String("window templates")) {
        auto *manager = new Kv::MaquetteGridManager(w);
        space->addApplication(manager);
        shown = manager;
    } else if (page == QLatin1String("bookmarks")) {
        space->openBookmarksDialog();
        shown = space->application(space->webTab());
    } else if (page == QLatin1String("about")) {
        auto *about = new Kv::AboutDialog(space);
        space->addApplication(about);
        shown = about;
    } else if (page == QLatin1String("password bar")) {
        // The bar a submitted login form brings, over the top of the tab.
        Kv::PageFormData form;
        form.username = QStringLiteral("alice");
        form.password = QStringLiteral("s3cret");
        form.postData = "user=alice&pass=s3cret";
        auto *bar = new Kv::AutoFillNotification(
            QUrl(QStringLiteral("http://login.test/")), form, Kv::PasswordEntry());
        space->weTab()->webView()->addNotification(bar);
        shown = bar;
    } else if (page == QLatin1String("permission bar")) {
        WebTab *tab = space->weTab();
        auto *bar = new Kv::HTML5PermissionsNotification(QUrl(QStringLiteral("http://ask.test/")),
            tab->webView()->page(), QWebEnginePage::Notifications);
        tab->webView()->addNotification(bar);
        shown = bar;
    } else {
        WebTab *tab = space->weTab();
        tab->showWebInspector(false);
        QVERIFY(tab->haveInspector());
        shown = tab->findChild<Kv::WebInspector *>();
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QVERIFY(waitFor([root] { return settled(root); }));

    // The page makes room as soon as it is laid out; a row that never does
    // names the control under the button.
    waitFor([&] { return coveredControl(w, shown).isEmpty(); }, 3000);
    const QString covered = coveredControl(w, shown);
    QVERIFY2(covered.isEmpty(), qPrintable(covered));

    if (page == QLatin1String("inspector")) {
        // The page being inspected keeps the button over it.
        WebTab *tab = space->weTab();
        QCOMPARE(tab->webView()->width(), tab->width());
    }
}

void FloatingButtonPagesTest::themesKeepButtonsInPlace_data()
{
    QTest::addColumn<QString>("entry");

    for (const char *entry :
        { "Right Toolbar", "Left Toolbar", "Top Toolbar", "Bottom Toolbar", "Floating" })
        QTest::newRow(entry) << QString::fromLatin1(entry);
}

// A theme applied from the preferences, and then the one from before: the
// root and its buttons are back where they were, off the address bar, over
// the preferences and over the page in the next tab alike.
void FloatingButtonPagesTest::themesKeepButtonsInPlace()
{
    QFETCH(QString, entry);

    Application *app = Application::instance();
    QVERIFY(waitFor([app] { return !app->builtInThemesPending(); }));
    BrowserWindow *w = window();
    TabWidget *space = w->tabWidget();
    RootFloatingButton *root = w->floatingButton();
    choosePattern(root, QStringLiteral("Right Toolbar"));
    if (entry != QLatin1String("Right Toolbar"))
        choosePattern(root, entry);
    QVERIFY(waitFor([root] { return settled(root); }));

    auto *dialog = new Kv::PreferencesDialog(space, space);
    space->addApplication(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *pages = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    pages->setCurrentRow(1);
    QVERIFY(waitFor([root] { return settled(root); }));
    const QString theme
        = Kv::Settings()
              .value(QStringLiteral("Themes/currentTheme"), QStringLiteral("kelvra-default"))
              .toString();
    const QRect spaceBefore = space->geometry();
    const QVector<QRect> before = buttonPlaces(root);
    // The first button over the current tab's address bar; empty when none.
    // A floating root lies where the user put it.
    const bool docked = entry != QLatin1String("Floating");
    auto overBar = [w, space, root, docked] {
        if (!docked)
            return QString();
        const QWidget *bar = space->weTab()->addressBar();
        const QRect rect(bar->mapTo(w, QPoint(0, 0)), bar->size());
        for (const QRect &place : buttonPlaces(root)) {
            if (place.intersects(rect))
                return describe({ place });
        }
        return QString();
    };

    const QString other = theme == QLatin1String("dornix-like-light")
        ? QStringLiteral("kelvra-flat")
        : QStringLiteral("dornix-like-light");
    QVERIFY(applyTheme(dialog, other));
    // The window takes the new style in later turns of the event loop.
    QVERIFY2(waitFor([&] { return space->geometry() != spaceBefore; }),
        "the two themes lay the tab space out alike");
    waitFor([&] { return settled(root) && overBar().isEmpty(); }, 2000);
    QCOMPARE(overBar(), QString());
    QVERIFY(applyTheme(dialog, theme));
    // Back in the theme from before, the space has its old place again; the
    // buttons follow it in the next turn of the event loop.
    QVERIFY(waitFor([&] { return space->geometry() == spaceBefore; }));
    waitFor([&] { return settled(root) && buttonPlaces(root) == before; }, 2000);
    QCOMPARE(describe(buttonPlaces(root)), describe(before));

    // The page in the first tab has the buttons where they were, too.
    space->setCurrentIndex(0);
    QVERIFY(waitFor([root] { return settled(root); }));
    QCOMPARE(describe(buttonPlaces(root)), describe(before));
    QCOMPARE(overBar(), QString());
}

void FloatingButtonPagesTest::pagesLeaveGridAlone_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("click");

    QTest::newRow("floating at rest") << QStringLiteral("Floating") << false;
    QTest::newRow("floating fanned out") << QStringLiteral("Floating") << true;
    QTest::newRow("right toolbar") << QStringLiteral("Right Toolbar") << false;
}

// Two spaces side by side, the preferences in the right one, barely wider
// than the page needs, and the floating button comes over them: the page
// makes what room it can spare and no more. The grid keeps its shape, the
// page's buttons stay whole, and a fan opens over the page, its buttons
// only moving.
void FloatingButtonPagesTest::pagesLeaveGridAlone()
{
    QFETCH(QString, entry);
    QFETCH(bool, click);

    BrowserWindow *w = window();
    const QSize size = w->size();
    w->resize(1250, 900);
    TabWidget *left = w->tabWidget();
    Kv::TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *right = grid->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, left);
    right->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Application::SelectTab);
    auto restore = qScopeGuard([&] {
        grid->removeTabsSpace(right);
        w->resize(size);
    });
    w->tabWidgetIndexChanged(right);
    QVERIFY(waitFor([&] { return w->width() == 1250 && right->isVisible(); }));

    // The root waits over the left space's web page.
    RootFloatingButton *root = w->floatingButton();
    choosePattern(root, QStringLiteral("Floating"));
    root->closeButton(false);
    root->move(left->mapTo(w, left->rect().center()));

    auto *dialog = new Kv::PreferencesDialog(right, right);
    right->addApplication(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(columns && columns->count() == 2);
    const int narrow = dialog->minimumSizeHint().width() + 40;
    columns->setSizes({ columns->width() - narrow, narrow });
    QVERIFY(waitFor([&] { return right->width() < narrow + 20 && laidOut(dialog); }));
    const QRect leftBefore = left->geometry();
    const QRect rightBefore = right->geometry();

    // Over the right edge of the page, half way down.
    const QRect page(dialog->mapTo(w, QPoint(0, 0)), dialog->size());
    if (entry == QLatin1String("Floating")) {
        root->move(page.right() - root->width() - 10, page.center().y());
    } else {
        choosePattern(root, entry);
    }
    // The page makes room for the button at rest.
    QVERIFY(waitFor(
        [&] { return settled(root) && laidOut(dialog) && coveredControl(w, dialog).isEmpty(); }));
    QCOMPARE(left->geometry(), leftBefore);
    QCOMPARE(right->geometry(), rightBefore);
    if (click) {
        // The fan's buttons only pass over the page: it keeps its place and
        // its size. The room it would make for them is asked for as the
        // fan opens, long before the buttons come to rest.
        const QString before = pagePlace(w, dialog);
        QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, QPoint(24, 24));
        QVERIFY(root->isExpanded());
        QVERIFY(waitFor([&] { return settled(root) && laidOut(dialog); }));
        QCOMPARE(pagePlace(w, dialog), before);
        QCOMPARE(left->geometry(), leftBefore);
        QCOMPARE(right->geometry(), rightBefore);
    }

    // The page's own buttons (Cancel, Apply, OK) stay whole and clear.
    const QString cut = cutDialogButton(dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void FloatingButtonPagesTest::pagesBesideTheColumn_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("german");

    // The preferences in the left of two spaces side by side, or in a short
    // space below another, on the page that opens first and on one with
    // lists and tables, in English and in the longer words of German. Half
    // width, the page is too narrow to keep the button row beside the list;
    // narrower still, the side of the column leaves too little room for the
    // page in German, which takes the room below the column.
    for (const char *grid : { "half width", "narrow", "short below", "short below, half width" }) {
        for (const char *row : { "General", "Password Manager" }) {
            for (const bool german : { false, true }) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                             .arg(QLatin1String(grid), QLatin1String(row),
                                                 german ? QStringLiteral("German")
                                                        : QStringLiteral("English"))))
                    << QString::fromLatin1(grid) << QString::fromLatin1(row) << german;
            }
        }
    }
}

// The preferences under the column of the Right Toolbar: the page gives up
// the room beside the column and keeps its height, or, where that side
// leaves too little room, the room below the column and keeps its width. No
// control lies under a button, none is cut at its side, and the page's own
// buttons stay whole.
void FloatingButtonPagesTest::pagesBesideTheColumn()
{
    QFETCH(QString, grid);
    QFETCH(QString, row);
    QFETCH(bool, german);

    BrowserWindow *w = window();
    const QSize size = w->size();
    w->resize(1200, 800);
    Kv::TabsSpaceSplitter *spaces = w->tabsSpaceSplitter();
    TabWidget *first = w->tabWidget();
    QList<TabWidget *> added;
    auto restore = qScopeGuard([&] {
        for (TabWidget *space : qAsConst(added))
            spaces->removeTabsSpace(space);
        w->resize(size);
    });
    const auto add = [&](Kv::TabsSpaceSplitter::TabsSpacePosition side, TabWidget *reference) {
        TabWidget *space = spaces->createNewTabsSpace(side, reference);
        space->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Application::SelectTab);
        added.append(space);
        return space;
    };
    TabWidget *space = first;
    if (grid.contains(QLatin1String("half width")) || grid == QLatin1String("narrow"))
        add(Kv::TabsSpaceSplitter::Right, first);
    if (grid == QLatin1String("narrow")) {
        auto *columns = spaces->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(columns && columns->count() == 2);
        columns->setSizes({ 480, columns->width() - 480 });
        QVERIFY(waitFor([&] { return first->width() < 500; }));
    }
    if (grid.contains(QLatin1String("short below"))) {
        space = add(Kv::TabsSpaceSplitter::Bottom, first);
        QVERIFY(waitFor([&] { return space->isVisible(); }));
        auto *rows = qobject_cast<QSplitter *>(space->parentWidget()->parentWidget());
        QVERIFY(rows && rows->count() == 2);
        const int height = rows->height() - rows->handleWidth();
        rows->setSizes({ height - 300, 300 });
    }
    w->tabWidgetIndexChanged(space);
    QVERIFY(waitFor([&] { return w->width() == 1200 && space->isVisible(); }));

    // The dialog takes its texts as it is built; the floating button's menu
    // is picked in English.
    auto interface = german ? std::make_unique<GermanInterface>() : nullptr;
    QVERIFY(!interface || interface->isInstalled());
    auto *dialog = new Kv::PreferencesDialog(space, space);
    space->addApplication(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    const QList<QListWidgetItem *> items = list->findItems(
        QCoreApplication::translate("Kv::PreferencesDialog", qPrintable(row)), Qt::MatchExactly);
    QCOMPARE(items.count(), 1);
    list->setCurrentItem(items.first());
    interface.reset();

    RootFloatingButton *root = w->floatingButton();
    choosePattern(root, QStringLiteral("Floating"));
    choosePattern(root, QStringLiteral("Right Toolbar"));
    QVERIFY(waitFor([&] { return settled(root) && root->dockedSpace() == space; }));

    waitFor([&] { return coveredControl(w, dialog).isEmpty(); }, 3000);
    const QString covered = coveredControl(w, dialog);
    QVERIFY2(covered.isEmpty(), qPrintable(covered));

    // Beside the column or below it: the page keeps the height or the width
    // of its tab.
    const QWidget *column = dialog->parentWidget();
    QVERIFY2(dialog->height() == column->height() || dialog->width() == column->width(),
        qPrintable(QStringLiteral("the page is %1x%2 px in a column of %3x%4 px")
                       .arg(dialog->width())
                       .arg(dialog->height())
                       .arg(column->width())
                       .arg(column->height())));
    const QString cut = cutDialogButton(dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    // The page beside the list keeps a width it can be read in.
    auto *pages = dialog->findChild<QScrollArea *>(QStringLiteral("preferences-pages"));
    QVERIFY(pages);
    QVERIFY2(pages->viewport()->width() >= 200,
        qPrintable(QStringLiteral("the page is shown %1 px wide in a dialog of %2 px, beside a "
                                  "list of %3 px")
                       .arg(pages->viewport()->width())
                       .arg(dialog->width())
                       .arg(list->width())));
}

void FloatingButtonPagesTest::barsInNarrowSpaceKeepClear_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("spaceWidth");

    const QString floating = QStringLiteral("Floating");
    const QString column = QStringLiteral("Right Toolbar");
    const QString password = QStringLiteral("password bar");
    const QString permission = QStringLiteral("permission bar");
    QTest::newRow("password bar, half the window") << password << floating << 0;
    QTest::newRow("password bar, narrow") << password << floating << 500;
    QTest::newRow("permission bar, half the window") << permission << floating << 0;
    // Too narrow for the bar's buttons beside the button: it goes below it.
    QTest::newRow("password bar, 420 px") << password << floating << 420;
    QTest::newRow("password bar, docked column, 420 px") << password << column << 420;
    QTest::newRow("password bar, docked column, 500 px") << password << column << 500;
}

// The floating button over the right end of a question bar, at rest or
// docked in its column, in a space too narrow for the bar to make room
// beside it: every button of the bar stays whole and out from under the
// floating button, and the bars cover no more of the tab than themselves:
// the address bar and the page above them stay in view.
void FloatingButtonPagesTest::barsInNarrowSpaceKeepClear()
{
    QFETCH(QString, bar);
    QFETCH(QString, entry);
    QFETCH(int, spaceWidth);

    BrowserWindow *w = window();
    const QSize size = w->size();
    w->resize(1250, 900);
    TabWidget *left = w->tabWidget();
    Kv::TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *right = grid->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, left);
    right->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Application::SelectTab);
    RootFloatingButton *root = w->floatingButton();
    auto restore = qScopeGuard([&] {
        grid->removeTabsSpace(right);
        w->resize(size);
    });
    w->tabWidgetIndexChanged(right);
    QVERIFY(waitFor([&] { return w->width() == 1250 && right->isVisible(); }));
    if (spaceWidth > 0) {
        auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(columns && columns->count() == 2);
        columns->setSizes({ columns->width() - spaceWidth, spaceWidth });
        QVERIFY(waitFor([&] { return right->width() < spaceWidth + 20; }));
    }

    WebTab *tab = right->weTab();
    QVERIFY(tab);
    QPointer<QWidget> shown;
    if (bar == QLatin1String("password bar")) {
        Kv::PageFormData form;
        form.username = QStringLiteral("ann");
        form.password = QStringLiteral("s3cret");
        form.postData = "user=ann&pass=s3cret";
        shown = new Kv::AutoFillNotification(
            QUrl(QStringLiteral("http://login.test/")), form, Kv::PasswordEntry());
    } else {
        shown = new Kv::HTML5PermissionsNotification(QUrl(QStringLiteral("http://ask.test/")),
            tab->webView()->page(), QWebEnginePage::Notifications);
    }
    tab->webView()->addNotification(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    // The root near the right end of the bar, its buttons to the left and
    // down, over the bar's buttons.
    choosePattern(root, QStringLiteral("Floating"));
    if (entry == QLatin1String("Floating")) {
        root->closeButton(false);
        // Where the bar sits at the top of the tab, wherever an earlier
        // place of the button had put it.
        const int top = tab->mapTo(w, QPoint(0, 0)).y();
        const QRect space(right->mapTo(w, QPoint(0, 0)), right->size());
        root->move(space.right() - root->width() - 60, top + 30);
        QVERIFY(waitFor([root] { return settled(root); }));
    } else {
        choosePattern(root, entry);
        QVERIFY(waitFor([&] { return settled(root) && root->dockedSpace() == right; }));
    }

    const QList<QPushButton *> buttons = shown->findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    auto cut = [&] {
        for (QPushButton *button : buttons) {
            const QRect whole(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (button->isVisible() && visibleGlobalRect(button) != whole)
                return QStringLiteral("\"%1\" is cut").arg(button->text());
        }
        return coveredControl(w, shown);
    };
    waitFor([&] { return cut().isEmpty(); }, 3000);
    QVERIFY2(cut().isEmpty(), qPrintable(cut()));
    const QString covered = overBars(tab);
    QVERIFY2(covered.isEmpty(), qPrintable(covered));
}

void FloatingButtonPagesTest::questionBarsWholeAtEveryWidth_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("spaceWidth");
    QTest::addColumn<bool>("german");
    QTest::addColumn<bool>("column");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");

    // A space beside another at the widths people split a window to, as
    // narrow as the grid lets it be (1 px asked), and alone in the window;
    // with the navigation on the tool bar, and with the floating button's
    // column docked in the space. The password bar's fewer, shorter controls
    // fit from about 390 px on. A site's host and a login name come from
    // outside and may be one word longer than the line: a host that puts a
    // bank's name first and the site's own name at its end, a login name
    // that looks like markup.
    const QString longHost
        = QStringLiteral("meet.examplebank.com.accounts.verification.attacker.test");
    const QString longUser = QStringLiteral("jane.doe<i>.customer.account.holder@examplebank.test");
    const QVector<int> permissionWidths { 380, 420, 500, 1, 0 };
    const QVector<int> passwordWidths { 380, 1, 0 };
    const QVector<int> longNameWidths { 380, 1 };
    for (const char *bar : { "permission bar", "password bar" }) {
        const bool permission = bar == QLatin1String("permission bar");
        for (const bool longNames : { false, true }) {
            const QVector<int> widths = longNames ? longNameWidths
                : permission                      ? permissionWidths
                                                  : passwordWidths;
            const QString names = !longNames ? QString()
                : permission                 ? QStringLiteral(", long host")
                                             : QStringLiteral(", long user name and host");
            const QString host = longNames ? longHost
                : permission               ? QStringLiteral("ask.test")
                                           : QStringLiteral("login.test");
            const QString user = longNames ? longUser : QStringLiteral("ann");
            for (const int width : widths) {
                for (const bool german : { false, true }) {
                    for (const bool column : { false, true }) {
                        const QString place = width == 0 ? QStringLiteral("full width")
                            : width == 1                 ? QStringLiteral("least width")
                                                         : QStringLiteral("%1 px").arg(width);
                        QTest::newRow(qPrintable(
                            QStringLiteral("%1%2, %3, %4, %5")
                                .arg(QLatin1String(bar), names, place)
                                .arg(german ? QStringLiteral("German") : QStringLiteral("English"))
                                .arg(column ? QStringLiteral("docked column")
                                            : QStringLiteral("tool bar"))))
                            << QString::fromLatin1(bar) << width << german << column << host
                            << user;
                    }
                }
            }
        }
    }
}

// Every question bar the tab shows (each kind of site permission, a login
// to remember and one to update) can be answered by mouse in a narrow tab:
// its icon, its question and every control lie whole in the tab and out
// from under the floating button, the controls taking a line of their own
// where the width is short, the two answers side by side. The question
// shows the end of the host and of the login name however long they are,
// and its tool tip the whole origin. As wide as the window, the bar is one
// line.
void FloatingButtonPagesTest::questionBarsWholeAtEveryWidth()
{
    QFETCH(QString, bar);
    QFETCH(int, spaceWidth);
    QFETCH(bool, german);
    QFETCH(bool, column);
    QFETCH(QString, host);
    QFETCH(QString, user);

    BrowserWindow *w = window();
    const QSize size = w->size();
    w->resize(1250, 900);
    Kv::TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *space = w->tabWidget();
    TabWidget *added = nullptr;
    auto restore = qScopeGuard([&] {
        if (added)
            grid->removeTabsSpace(added);
        if (!column) {
            Kv::Settings().remove(QStringLiteral("Settings/useTopToolBar"));
            Application::instance()->loadSettings();
        }
        w->resize(size);
    });
    if (!column) {
        Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), true);
        Application::instance()->loadSettings();
        QVERIFY(waitFor([w] { return !w->floatingButton(); }));
    }
    if (spaceWidth > 0) {
        added = grid->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, space);
        added->addView(
            Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Application::SelectTab);
        space = added;
        w->tabWidgetIndexChanged(space);
        QVERIFY(waitFor([&] { return w->width() == 1250 && space->isVisible(); }));
        auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(columns && columns->count() == 2);
        columns->setSizes({ columns->width() - spaceWidth, spaceWidth });
        // The grid keeps a space at its least width. Asked for less, it
        // may give less until it lays itself out again: settled first, the
        // bars find the width the grid keeps, and any wider tab is their
        // own doing.
        const int asked = columns->sizes().last();
        QVERIFY(waitFor([&] { return space->width() <= asked; }));
        space->updateGeometry();
        const int least = space->minimumSizeHint().width();
        QVERIFY(waitFor([&] { return space->width() >= least; }));
    } else {
        QVERIFY(waitFor([&] { return w->width() == 1250 && space->width() > 1200; }));
    }
    if (column) {
        RootFloatingButton *root = w->floatingButton();
        QVERIFY(root);
        choosePattern(root, QStringLiteral("Floating"));
        choosePattern(root, QStringLiteral("Right Toolbar"));
        QVERIFY(waitFor([&] { return settled(root) && root->dockedSpace() == space; }));
    }

    WebTab *tab = space->weTab();
    QVERIFY(tab);
    const QString origin = QStringLiteral("http://") + host;
    const QUrl site(origin + QLatin1Char('/'));
    QVector<QWidget *> bars;
    // The names each bar's question holds.
    QHash<QWidget *, QStringList> names;
    {
        // The bars take their texts as they are built.
        auto interface = german ? std::make_unique<GermanInterface>() : nullptr;
        QVERIFY(!interface || interface->isInstalled());
        if (bar == QLatin1String("permission bar")) {
            for (const QWebEnginePage::Feature feature :
                { QWebEnginePage::Notifications, QWebEnginePage::Geolocation,
                    QWebEnginePage::MediaAudioCapture, QWebEnginePage::MediaVideoCapture,
                    QWebEnginePage::MediaAudioVideoCapture, QWebEnginePage::MouseLock }) {
                bars.append(
                    new Kv::HTML5PermissionsNotification(site, tab->webView()->page(), feature));
                names.insert(bars.last(), { host });
            }
        } else {
            Kv::PageFormData form;
            form.username = user;
            form.password = QStringLiteral("s3cret");
            form.postData = "user=" + QUrl::toPercentEncoding(user) + "&pass=s3cret";
            Kv::PasswordEntry update;
            update.host = host;
            update.username = form.username;
            update.password = QStringLiteral("older");
            for (const Kv::PasswordEntry &entry : { Kv::PasswordEntry(), update }) {
                bars.append(new Kv::AutoFillNotification(site, form, entry));
                // The question to update a login names no site.
                names.insert(bars.last(),
                    entry.password.isEmpty() ? QStringList { user, host } : QStringList { user });
            }
        }
    }

    QVector<QPointer<QWidget>> unanswered(bars.cbegin(), bars.cend());
    auto remove = qScopeGuard([&] {
        for (const QPointer<QWidget> &shown : qAsConst(unanswered))
            delete shown.data();
    });
    // One bar at a time, as a page asks.
    for (QWidget *shown : qAsConst(bars)) {
        QPointer<QWidget> guard(shown);
        const int before = tab->width();
        tab->webView()->addNotification(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QString question;
        for (const QLabel *label : shown->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                question = label->text();
        }
        // The bar and its area settle once the bar is laid out at the tab's
        // width.
        waitFor([&] { return unreachedInBar(w, tab, shown).isEmpty() && overBars(tab).isEmpty(); },
            2000);
        const QString unreached = unreachedInBar(w, tab, shown);
        QVERIFY2(unreached.isEmpty(),
            qPrintable(QStringLiteral("%1 (%2 px wide tab): %3")
                           .arg(question)
                           .arg(tab->width())
                           .arg(unreached)));
        const QString covered = overBars(tab);
        QVERIFY2(covered.isEmpty(), qPrintable(covered));
        const QString hidden = hiddenName(shown, names.value(shown),
            bar == QLatin1String("permission bar") ? QStringList { origin }
                                                   : QStringList { origin, user });
        QVERIFY2(hidden.isEmpty(),
            qPrintable(QStringLiteral("%1 px wide tab: %2").arg(tab->width()).arg(hidden)));
        const QString wider = widerThanAnswers(shown, before, tab->width());
        QVERIFY2(wider.isEmpty(), qPrintable(question + QStringLiteral(": ") + wider));
        const QString apart = answersApart(shown);
        QVERIFY2(apart.isEmpty(),
            qPrintable(QStringLiteral("%1 (%2 px wide tab): %3")
                           .arg(question)
                           .arg(tab->width())
                           .arg(apart)));
        if (spaceWidth == 0) {
            const QString lines = notOneLine(shown);
            QVERIFY2(lines.isEmpty(), qPrintable(question + QStringLiteral(": ") + lines));
        }
        delete guard.data();
        QVERIFY(waitFor([tab] {
            const auto *area = tab->findChild<QWidget *>(QStringLiteral("webtab-notifications"));
            return !area || !area->isVisible();
        }));
    }
}

KV_WEB_TEST_MAIN(FloatingButtonPagesTest)
#include "tst_floatingbuttonpages.moc"
