/*
 * Loads one theme after another into the running browser, opens its real windows, menus, bars and
 * dialogs, and judges the pixels they paint. Walkers such as checkWindow() find the widgets and
 * the area of their text or icon; check(), checkStates(), checkDimmed() and checkIcon() grab that
 * area and measure it. Failures are collected in m_failures instead of stopping the test: each
 * test clears the list at its start and requires it to be empty at its end, so one run names all
 * the bad spots it met. wholeTexts() uses the same list for widths instead of colours. The tests
 * share one browser window, which initTestCase() fills with a bookmark, a visited page and a
 * cookie.
 */
#include "adblock/customlist.h"
#include "adblock/rule.h"
#include "adblock/subscriptiondialog.h"
#include "adblock/treewidget.h"
#include "addressbar/addressbar.h"
#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksexportdialog.h"
#include "bookmarks/bookmarksimportdialog.h"
#include "bookmarks/bookmarksmanager.h"
#include "bookmarks/bookmarkstoolbar.h"
#include "history/historymanager.h"
#include "history/historymenu.h"
#include "plugins/sidebarinterface.h"
#include "preferences/aboutdialog.h"
#include "preferences/helpusdialog.h"
#include "preferences/jsoptions.h"
#include "preferences/partnerdialog.h"
#include "preferences/preferencesdialog.h"
#include "privacy/autofillnotification.h"
#include "privacy/cookiejar.h"
#include "privacy/cookiemanager.h"
#include "privacy/pageformdata.h"
#include "privacy/passwordentry.h"
#include "web/html5permissionsnotification.h"
#include "web/siteicon.h"
#include "web/siteinfowidget.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/mainmenu.h"
#include "window/maintabbar.h"
#include "window/maquettegridmanager.h"
#include "window/maquettegridmenu.h"
#include "window/navigationcontroldialog.h"
#include "window/rootfloatingbutton.h"
#include "window/sidebar.h"
#include "window/sidebarmanager.h"
#include "window/statusbarmessage.h"
#include "window/tabbar.h"
#include "window/tabstackedwidget.h"
#include "window/tabwidget.h"
#include "window/tiplabel.h"
#include "window/titlebar.h"
#include "window/toolbutton.h"

#include "../web/webtestapp.h"
#include "httpserver.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QNetworkCookie>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <algorithm>
#include <cmath>

namespace {

// Turns one sRGB component from 0 to 255 into linear light from 0 to 1. Very dark values lie on a
// straight segment: 10 / 255 is about 0.0392 and still takes it, 11 / 255 already takes the power
// curve.
double channel(int value)
{
    const double s = value / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The weights follow how bright each primary looks to the eye. They add up to 1, so black gives 0
// and white gives 1.
double luminance(QRgb colour)
{
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour))
        + 0.0722 * channel(qBlue(colour));
}

// The contrast ratio of WCAG, from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
// The order of the arguments does not matter, and the added 0.05 keeps the division defined for
// black.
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
    // The window is grabbed rather than the widget, so that a transparent widget is seen with what
    // its parents paint behind it. The area therefore has to be translated to window coordinates
    // first.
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
    // Forcing the alpha byte to the same value makes equal colours count as one key.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    }
    Reading reading;
    // Starting below zero lets the first colour win even with a low count. Between equal counts
    // the hash order decides.
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            reading.background = it.key();
        }
    }
    // Needs the final background, hence a second pass. An area of a single colour compares that
    // colour with itself and gives a ratio of 1, so text that cannot be seen fails in check(). A
    // single pixel is enough to become the ink, which is why callers keep frames and neighbouring
    // marks out of the area.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(it.key(), reading.background);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.ink = it.key();
        }
    }
    return reading;
}

// Lightness as the eye takes it (CIE L*, 0 to 100): equal steps look alike
// on dark and on light surfaces, where contrast ratios do not.
double lightness(QRgb colour)
{
    const double y = luminance(colour);
    // White gives 116 - 16 = 100. Near black the cube root would fall to -16, so a straight line
    // through 0 is used there.
    return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
}

QString colourName(QRgb colour)
{
    return QColor(colour).name();
}

// A side-bar panel with a line of text, to see the side bar's frame and
// title as the theme paints them.
class TextSideBar : public Kv::SideBarInterface
{
public:
    using Kv::SideBarInterface::SideBarInterface;
    QString title() const override { return QStringLiteral("Panel"); }
    QAction *createMenuAction() override { return new QAction(title(), this); }
    QWidget *createSideBarWidget(Kv::TabWidget *) override
    {
        return new QLabel(QStringLiteral("Text in the side bar"));
    }
};

// The part of a button that holds its text and icon, centred as styles draw
// it: the frame around it is no ink.
QRect buttonContents(QAbstractButton *button)
{
    const QFontMetrics metrics(button->font());
    // Text and icon each add their width and 4 pixels. With 60 pixels of text and a 16-pixel icon
    // that makes 64 + 20 = 84.
    int width = button->text().isEmpty() ? 0 : metrics.horizontalAdvance(button->text()) + 4;
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    const int height
        = qMax(metrics.height(), button->icon().isNull() ? 0 : button->iconSize().height());
    // The area stays 4 pixels inside the left and right edges and 2 inside the top and bottom, so
    // a small button does not bring its frame into the reading.
    QRect area(0, 0, qMin(width, button->width() - 8), qMin(height, button->height() - 4));
    area.moveCenter(button->rect().center());
    return area;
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
    void windows_data();
    void windows();
    void wholeTexts_data();
    void wholeTexts();
    void fileDialogButtons_data();
    void fileDialogButtons();

private:
    // A null area stands for the whole widget.
    void check(const QString &what, QWidget *widget, QRect area = QRect());
    void checkStates(const QString &what, QAbstractButton *button);
    void checkDimmed(const QString &what, QWidget *widget, QRect area, QWidget *root);
    void checkIcon(const QString &what, const QIcon &icon, const QSize &size);
    void checkWindow(const QString &where, QWidget *root);
    void checkWhole(const QString &where, QWidget *root);
    void checkMenu(const QString &where, QMenu *menu);
    void showAndCheck(const QString &where, QWidget *window);

    // A QPointer turns null if the window is deleted, so QVERIFY can notice.
    QPointer<Kv::BrowserWindow> m_window;
    QStringList m_failures;
    // Counts measurements across all tests. checkWindow() compares it before and after its walk to
    // find windows in which nothing was measured.
    int m_readings = 0;
    // Goes into the picture file names in checkWindow() and nowhere else.
    QString m_theme;
    HttpServer m_server;
};

void ContrastTest::initTestCase()
{
    // Comes first, because the bookmark and the page below take their addresses from the server.
    QVERIFY(m_server.listen());
    m_window = Kv::Application::instance()->getWindow();
    QVERIFY(m_window);
    // The window can exist before its first tab does, and webTab(0) is used further down.
    QVERIFY(
        waitFor([this] { return m_window->tabWidget() && m_window->tabWidget()->count() > 0; }));
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    // Something to show in the lists: a bookmark on the bar, a page in the
    // history, a cookie.
    Kv::Application *app = Kv::Application::instance();
    Kv::Bookmarks *bookmarks = app->bookmarks();
    auto *bookmark = new Kv::BookmarkItem(Kv::BookmarkItem::Url);
    bookmark->setTitle(QStringLiteral("Bookmark on the bar"));
    bookmark->setUrl(m_server.url(QStringLiteral("/bookmarked")));
    bookmarks->addBookmark(bookmarks->toolbarFolder(), bookmark);
    m_server.setRoute("/visited", "<title>Visited page</title><p>page</p>");
    QVERIFY(loadAndWait(
        m_window->tabWidget()->webTab(0)->webView(), m_server.url(QStringLiteral("/visited"))));
    QNetworkCookie cookie("flavour", "oat");
    cookie.setDomain(QStringLiteral("example.test"));
    cookie.setPath(QStringLiteral("/"));
    app->webProfile()->cookieStore()->setCookie(
        cookie, QUrl(QStringLiteral("http://example.test/")));
    // The cookie store works asynchronously, so the cookie reaches the jar some time after
    // setCookie() returns. The cookie manager opened in windows() would otherwise have no row to
    // read.
    QVERIFY(waitFor([app] { return !app->cookieJar()->cookies().isEmpty(); }));
}

void ContrastTest::cleanupTestCase()
{
    Kv::Application::instance()->loadTheme(
        QStringLiteral("kelvra-default"), QStringLiteral("dark"));
}

void ContrastTest::check(const QString &what, QWidget *widget, QRect area)
{
    // A missing widget counts as a failure and not as a skip, so callers may pass the result of
    // findChild() or of a search directly, null included.
    if (!widget || !widget->isVisible()) {
        m_failures << what + QStringLiteral(": not shown");
        return;
    }
    if (area.isNull())
        area = widget->rect();
    ++m_readings;
    const Reading reading = read(onScreen(widget, area));
    const QString line = QStringLiteral("%1: %2 on %3, %4:1")
                             .arg(what, colourName(reading.ink), colourName(reading.background))
                             .arg(reading.ratio, 0, 'f', 2);
    // Each reading is logged, passed or not, so the margins can be seen without a failure.
    qDebug().noquote() << line;
    // 4.5:1 is the WCAG minimum for text of normal size. Icons read through this function are held
    // to the same value.
    if (reading.ratio < 4.5)
        m_failures << line;
}

// A check box or radio button tells checked from unchecked at a glance: its
// mark changes a fair part of the indicator (a sixteenth at least) by 3:1 or
// more. The button is switched with its signals blocked, so nothing else on
// the page follows.
void ContrastTest::checkStates(const QString &what, QAbstractButton *button)
{
    // The style works out where the indicator lies from the option, so the option has to carry the
    // button's current size and state.
    QStyleOptionButton option;
    option.initFrom(button);
    const bool box = qobject_cast<QCheckBox *>(button);
    QRect area = button->style()->subElementRect(
        box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
    area &= button->visibleRegion().boundingRect();
    // An indicator that is scrolled away or almost hidden is passed over without a reading.
    if (area.width() < 4 || area.height() < 4)
        return;

    QImage shots[2];
    {
        // Exclusivity has to be off before the loop: Qt refuses to uncheck the checked button of
        // an exclusive group, and both pictures would then show the same state.
        const QSignalBlocker blocker(button);
        QButtonGroup *group = button->group();
        const bool groupExclusive = group && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        const bool wasChecked = button->isChecked();
        if (group)
            group->setExclusive(false);
        button->setAutoExclusive(false);
        for (int state = 0; state < 2; ++state) {
            button->setChecked(state == 1);
            shots[state] = onScreen(button, area);
        }
        // Restored before exclusivity returns. The loop leaves the button checked, and an
        // exclusive group could refuse to uncheck it again.
        button->setChecked(wasChecked);
        button->setAutoExclusive(autoExclusive);
        if (group)
            group->setExclusive(groupExclusive);
    }

    QVector<double> ratios;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            ratios.append(contrast(shots[0].pixel(x, y), shots[1].pixel(x, y)));
    }
    // With the largest ratios first, the entry at a sixteenth of the list tells what that share of
    // the pixels reaches at least. For a 16 x 16 indicator this is index 16 of 256, so 17 pixels
    // must reach 3:1; a few stray edge pixels are not enough.
    std::sort(ratios.begin(), ratios.end(), std::greater<double>());
    const double ratio = ratios.at(ratios.size() / 16);
    ++m_readings;
    const QString line
        = QStringLiteral("%1: checked against unchecked %2:1").arg(what).arg(ratio, 0, 'f', 2);
    qDebug().noquote() << line;
    if (ratio < 3.0)
        m_failures << line;
}

// What cannot be used now looks so beside what can: shown enabled, a fair
// part of it (a thirty-second at least: the core of its text, or a field's
// outline) changes in lightness by 10 or more. The outermost disabled widget
// is enabled for the comparison only.
void ContrastTest::checkDimmed(const QString &what, QWidget *widget, QRect area, QWidget *root)
{
    area &= widget->visibleRegion().boundingRect();
    if (area.width() < 4 || area.height() < 4)
        return;
    // A child stays disabled as long as one of its parents is, so enabling the label in a disabled
    // group box would change nothing. The walk climbs to the topmost disabled parent, at most to
    // the root, and switches that one.
    QWidget *switched = widget;
    while (switched != root && switched->parentWidget() && !switched->parentWidget()->isEnabled())
        switched = switched->parentWidget();
    const QImage disabled = onScreen(widget, area);
    switched->setEnabled(true);
    const QImage enabled = onScreen(widget, area);
    // The widget is left disabled whatever it was before, so callers may pass only disabled ones.
    switched->setEnabled(false);

    QVector<double> steps;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            steps.append(qAbs(lightness(disabled.pixel(x, y)) - lightness(enabled.pixel(x, y))));
    }
    // As in checkStates(), but with a smaller share, since thin text covers little of its area. A
    // 64 x 16 area has 1024 pixels, so index 32 is read and 33 pixels have to differ by 10 or
    // more.
    std::sort(steps.begin(), steps.end(), std::greater<double>());
    const double step = steps.at(steps.size() / 32);
    ++m_readings;
    const QString line = QStringLiteral("%1: disabled against enabled, lightness %2 apart")
                             .arg(what)
                             .arg(step, 0, 'f', 1);
    qDebug().noquote() << line;
    if (step < 10)
        m_failures << line;
}

// An icon drawn in one flat colour is a blank square, whatever lies behind.
void ContrastTest::checkIcon(const QString &what, const QIcon &icon, const QSize &size)
{
    if (icon.isNull())
        return;
    // The format keeps the alpha channel, so a fully transparent picture counts as flat too, while
    // a shape in one colour on a transparent ground does not.
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel that differs from the first is enough to accept the icon. A picture
            // without any pixels never gets here and is reported below.
            if (image.pixel(x, y) != image.pixel(0, 0))
                return;
        }
    }
    m_failures << what + QStringLiteral(": icon of one flat colour");
}

// Every text and icon of a window: its labels, line edits, combo boxes,
// buttons, group-box titles, tab titles and the first rows of its lists and
// trees, each read where it is not scrolled out of sight.
void ContrastTest::checkWindow(const QString &where, QWidget *root)
{
    // KELVRA_CONTRAST_SHOTS=<folder> keeps a picture of each window to look at.
    const QString shots = qEnvironmentVariable("KELVRA_CONTRAST_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        root->grab().save(QStringLiteral("%1/%2-%3.png").arg(shots, m_theme, where));
    }
    // Cuts the area down to the part really in sight before reading it. Parts of 2 pixels or less
    // are dropped without a failure, because a widget may be scrolled out of view.
    const auto checkIn = [this, &where](const QString &what, QWidget *widget, QRect area) {
        area &= widget->visibleRegion().boundingRect();
        if (area.width() > 2 && area.height() > 2)
            check(where + QLatin1Char(' ') + what + QLatin1Char(' ') + widget->objectName(), widget,
                area);
    };
    const int readingsBefore = m_readings;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren() does not return the root itself, which may be a widget with text of its own,
    // such as a floating button.
    widgets.prepend(root);
    for (QWidget *widget : qAsConst(widgets)) {
        if (!widget->isVisible() || widget->visibleRegion().isEmpty())
            continue;
        const QString state = widget->isEnabled() ? QString() : QStringLiteral("disabled ");
        // Comes in addition to the contrast reading further down: a disabled text has to look
        // different from an enabled one and still be readable.
        if (!widget->isEnabled() && widget != root) {
            const QString what = where + QLatin1Char(' ')
                + QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ');
            // The field inside a spin box or combo box is drawn by its owner.
            const bool field = (qobject_cast<QLineEdit *>(widget)
                                   && !qobject_cast<QAbstractSpinBox *>(widget->parentWidget())
                                   && !qobject_cast<QComboBox *>(widget->parentWidget()))
                || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget);
            auto *label = qobject_cast<QLabel *>(widget);
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (label && !label->text().trimmed().isEmpty())
                checkDimmed(what + label->text(), label, label->contentsRect(), root);
            else if (field)
                checkDimmed(what + widget->objectName(), widget, widget->rect(), root);
            else if (button
                && (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)))
                checkDimmed(what + button->text(), button, button->rect(), root);
            else if (button && !button->text().isEmpty())
                checkDimmed(what + button->text(), button, buttonContents(button), root);
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (!label->text().trimmed().isEmpty())
                checkIn(state + QStringLiteral("label"), label, label->contentsRect());
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (edit->text().isEmpty())
                continue;
            // The area covers the text and a little more, 4 pixels inside the field, so the
            // outline is not mistaken for ink.
            const int width = edit->fontMetrics().horizontalAdvance(edit->text());
            checkIn(state + QStringLiteral("line edit"), edit,
                QRect(4, 4, qMin(width + 6, edit->width() - 8), edit->height() - 8));
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // The text of an editable combo box sits in a line edit of its own, which the walk
            // meets separately.
            if (combo->currentText().isEmpty() || combo->isEditable())
                continue;
            // The 24 pixels cut off on the right hold the arrow, which could otherwise pass for
            // the ink of the text.
            checkIn(
                state + QStringLiteral("combo box"), combo, combo->rect().adjusted(4, 4, -24, -4));
        } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            // Check boxes and radio buttons are handled ahead of the general button branch,
            // because they are QAbstractButtons as well and their text does not lie in the centre.
            auto *button = static_cast<QAbstractButton *>(widget);
            if (button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool box = qobject_cast<QCheckBox *>(button);
            QRect area = button->style()->subElementRect(
                box ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option,
                button);
            // The contents rectangle can reach across the whole row, so it is cut to the text.
            area.setWidth(
                qMin(area.width(), button->fontMetrics().horizontalAdvance(button->text()) + 6));
            const QString kind = box ? QStringLiteral("check box") : QStringLiteral("radio button");
            checkIn(state + kind, button, area);
            checkStates(where + QLatin1Char(' ') + state + kind + QLatin1Char(' ') + button->text(),
                button);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // Reached by push buttons, tool buttons and the like. One with neither text nor icon
            // has nothing to read.
            if (button->text().isEmpty() && button->icon().isNull())
                continue;
            checkIcon(where + QStringLiteral(" icon of ") + button->objectName(), button->icon(),
                button->iconSize());
            checkIn(state
                    + (button->text().isEmpty() ? QStringLiteral("icon")
                                                : QStringLiteral("button")),
                button, buttonContents(button));
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            if (group->title().isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            // The style places the title according to the frame and the alignment, so both have to
            // be in the option before the rectangle is asked for.
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            option.textAlignment = group->alignment();
            const QRect area = group->style()->subControlRect(
                QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            checkIn(state + QStringLiteral("group-box title"), group, area);
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                checkIn(state + QStringLiteral("tab ") + tabs->tabText(i), tabs,
                    tabs->tabRect(i).adjusted(6, 4, -6, -4));
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            QAbstractItemModel *model = view->model();
            // Header views derive from QAbstractItemView too, but they are not read as rows.
            if (!model || qobject_cast<QHeaderView *>(view))
                continue;
            // The rows in sight from the top, children of open branches
            // included.
            int y = 1;
            // Finds rows by position rather than by model index, which makes it work for lists and
            // trees alike. With rows 20 pixels high, y = 1 hits the first, whose bottom is 19, and
            // the next probe at 21 hits the second. It stops after six rows, at the end of the
            // view or below the last row.
            for (int rows = 0; rows < 6 && y < view->viewport()->height(); ++rows) {
                const QModelIndex index = view->indexAt(QPoint(24, y));
                if (!index.isValid())
                    break;
                QRect area = view->visualRect(index);
                y = area.bottom() + 2;
                const QString text = index.data().toString();
                const QVariant decoration = index.data(Qt::DecorationRole);
                if (decoration.canConvert<QIcon>())
                    checkIcon(where + QStringLiteral(" icon of row ") + text,
                        decoration.value<QIcon>(), view->iconSize().isValid()
                            ? view->iconSize()
                            : QSize(16, 16));
                if (text.isEmpty())
                    continue;
                area.adjust(2, 1, -2, -1);
                // The 50 extra pixels leave room for an icon in front of the text. The rest of a
                // wide row is left out.
                area.setWidth(qMin(area.width(), view->fontMetrics().horizontalAdvance(text) + 50));
                const bool selected
                    = view->selectionModel() && view->selectionModel()->isSelected(index);
                checkIn(state
                        + (selected ? QStringLiteral("selected row ") : QStringLiteral("row "))
                        + text,
                    view->viewport(), area);
            }
        }
    }
    // A window the walk finds nothing in has changed under the test.
    if (m_readings == readingsBefore)
        m_failures << where + QStringLiteral(": nothing read");
}

// Every entry of a menu, text and icon, as the menu paints it.
void ContrastTest::checkMenu(const QString &where, QMenu *menu)
{
    // popup() returns at once, unlike exec(), so the test can read the menu while it is open. The
    // entries are read only after the menu is exposed.
    menu->popup(m_window->mapToGlobal(QPoint(100, 100)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty() || !action->isVisible())
            continue;
        const QString state = action->isEnabled() ? QString() : QStringLiteral("disabled ");
        // The edges are trimmed, more on the right, to keep the menu's frame and the far end of
        // the entry out of the reading.
        check(where + QStringLiteral(" ") + state + QStringLiteral("entry ") + action->text(), menu,
            menu->actionGeometry(action).adjusted(2, 2, -20, -2));
    }
    menu->close();
}

void ContrastTest::showAndCheck(const QString &where, QWidget *window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The title bar shows the whole title beside its buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // The title is measured in bold, and 120 pixels are set aside for the buttons. A title of 200
    // pixels needs a window at least 320 wide.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()) + 120;
    // Only top-level windows have a title bar, so embedded widgets are not measured.
    if (window->isWindow() && window->width() < titleWidth)
        m_failures << QStringLiteral("%1: title \"%2\" cut short, %3 px for %4")
                          .arg(where, window->windowTitle())
                          .arg(window->width())
                          .arg(titleWidth);
    // Open branches: the rows under them are what a user reads.
    for (QTreeView *tree : window->findChildren<QTreeView *>())
        tree->expandAll();
    checkWindow(where, window);
}

void ContrastTest::readable_data()
{
    // windows_data() and fileDialogButtons_data() call this function, so a theme added here
    // reaches those tests too. wholeTexts_data() has a list of its own that needs the same change.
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
    // Two tabs are needed, one current and one not, because the two titles are read separately.
    // The second survives into the following rows, so it is added only once.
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
    // Set after the page has loaded, so that a title arriving with the load does not take the
    // place of the long text.
    for (int i = 0; i < 2; ++i)
        tabWidget->tabBar()->setTabText(i, QStringLiteral("Wide tab title to read"));

    Kv::AddressBar *bar = tab->addressBar();
    // The address bar may follow the finished load with a delay; its path is read further down.
    QVERIFY(waitFor([bar] { return bar->text().endsWith(QLatin1String("host/name")); }));

    // Focus can only move inside an active window, and a window manager may ignore the first
    // request. Up to five tries of two seconds each are made.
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
    // Changing the zoom makes the overlay with the percentage appear.
    view->zoomIn();
    QVERIFY(QTest::qWaitForWindowExposed(tabWidget->statusBarMessage()->tipLabel()));
    check(QStringLiteral("link status text"), tabWidget->statusBarMessage()->tipLabel());
    // The overlay is recognised by its text ending in a percent sign. If none is visible the
    // pointer stays null and check() records it as not shown.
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
    // Both tabs are read, and the label tells which one is current, so a failure names the right
    // state.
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
        // More than one widget may carry the name, and only visible ones are read. If none is
        // visible nothing is recorded, unlike for the icons of the address bar below, where a
        // missing widget is a failure.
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
    // Also covers a button that is missing or holds another kind of menu, since the pointer stays
    // null in both cases.
    QVERIFY(menu);
    menu->popup(m_window->mapToGlobal(QPoint(100, 100)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (QAction *action : menu->actions()) {
        // The first entry with text but neither icon nor submenu is enough. The 20 pixels cut off
        // on the left are the space where other entries have their icon.
        if (action->icon().isNull() && !action->text().isEmpty() && !action->menu()) {
            check(QStringLiteral("menu entry"), menu,
                menu->actionGeometry(action).adjusted(20, 2, 0, -2));
            break;
        }
    }
    menu->close();

    auto *siteInfo = new Kv::SiteInfoWidget(tabWidget);
    // The widget places itself by the site icon, so it is read at the spot where a user would see
    // it.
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
    // Held by a QPointer because a notification may be deleted elsewhere; the delete further down
    // then acts on null and does nothing.
    QPointer<QWidget> saveLogin = new Kv::AutoFillNotification(
        QUrl(QStringLiteral("http://example.test/")), form, Kv::PasswordEntry());
    view->addNotification(saveLogin);
    QPointer<QWidget> permission = new Kv::HTML5PermissionsNotification(
        QUrl(QStringLiteral("http://example.test/")), view->page(), QWebEnginePage::Geolocation);
    view->addNotification(permission);
    // Waiting for the bar added last is enough to read both.
    QVERIFY(QTest::qWaitForWindowExposed(permission));
    for (QLabel *label : saveLogin->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            check(QStringLiteral("save-login question"), label);
    }
    for (QLabel *label : permission->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            check(QStringLiteral("permission question"), label);
    }
    // Removed by hand so that the next theme starts with an uncovered page.
    delete saveLogin.data();
    delete permission.data();
    // Undoes the zoomIn() above, otherwise the page would grow by one step with each theme.
    view->zoomReset();

    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

void ContrastTest::windows_data()
{
    readable_data();
}

// The browser's windows and the widgets it adds to the main window, read
// the same way: managers, dialogs, preference pages, menus, the bookmarks
// bar, the floating button and the side bar.
void ContrastTest::windows()
{
    QFETCH(QString, theme);
    // checkWindow() names its pictures after the theme, so this is set before the first call.
    m_theme = theme;
    m_failures.clear();
    Kv::Application *app = Kv::Application::instance();
    app->loadTheme(theme, QStringLiteral("dark"));
    Kv::TabWidget *tabWidget = m_window->tabWidget();

    Kv::BookmarksToolbar *bar = m_window->titleBar()->bookmarksToolbar();
    QVERIFY(bar);
    bar->setVisible(true);
    // Being visible is not enough: until the layout has given the bar some room its visible region
    // is empty, and checkWindow() would read nothing.
    QVERIFY(waitFor([bar] { return bar->isVisible() && !bar->visibleRegion().isEmpty(); }));
    checkWindow(QStringLiteral("bookmarks-bar"), bar);

    // A window without a floating button skips this whole part.
    if (Kv::RootFloatingButton *floating = m_window->floatingButton()) {
        checkWindow(QStringLiteral("floating-button"), floating);
        // The action buttons show around the root when it opens.
        if (!floating->isExpanded())
            floating->expandAround(floating->geometry().center());
        const QList<Kv::FloatingButton *> buttons = floating->buttons();
        QVERIFY(!buttons.isEmpty());
        // The buttons may appear one after another, so the test waits for the last of them.
        QVERIFY(waitFor([&buttons] {
            return std::all_of(buttons.cbegin(), buttons.cend(),
                [](Kv::FloatingButton *button) { return button->isVisible(); });
        }));
        for (Kv::FloatingButton *button : buttons)
            checkWindow(QStringLiteral("floating-button"), button);
        // Under the pointer a button still shows its icon, over the page
        // behind it. Docked, every button lies over the tab space, in reach.
        floating->closeButton();
        floating->tabWidgetChanged(tabWidget);
        QVERIFY(floating->isExpanded());
        for (Kv::FloatingButton *button : buttons) {
            // A button still on the move could slip from under the pointer before it is read.
            QVERIFY(waitFor([button] { return !button->isMoving(); }));
            QTest::mouseMove(button, button->rect().center());
            // Without real hover the reading would only repeat the normal state, so it is recorded
            // as a failure and the next button is tried.
            if (!waitFor([button] { return button->underMouse(); })) {
                m_failures << QStringLiteral("floating-button: no hover on ")
                        + button->objectName();
                continue;
            }
            checkWindow(QStringLiteral("hovered floating-button"), button);
        }
        // Takes the pointer away from the buttons, so the hover state does not leak into the
        // windows read next.
        QTest::mouseMove(m_window, QPoint(5, m_window->height() - 5));
        floating->closeButton();
    }

    const QString sideBarId = QStringLiteral("contrast-panel");
    // The side bar is registered with the application, which lives on between rows. Only the first
    // theme adds it; the others find it by its id.
    if (!app->sidebars().contains(sideBarId))
        app->addSidebar(sideBarId, new TextSideBar(app));
    tabWidget->sideBarManager()->showSideBar(sideBarId, false);
    Kv::SideBar *sideBar = tabWidget->sideBarManager()->sideBar();
    QVERIFY(sideBar);
    // The content is looked up again on each poll, because it may not exist yet right after
    // showSideBar().
    QVERIFY(waitFor([sideBar] {
        auto *content = sideBar->findChild<QWidget *>(QStringLiteral("sidebar-content"));
        return content && content->isVisible();
    }));
    checkWindow(QStringLiteral("side-bar"), sideBar);
    tabWidget->sideBarManager()->closeSideBar();

    auto historyMenu = std::make_unique<Kv::HistoryMenu>(m_window);
    checkMenu(QStringLiteral("history-menu"), historyMenu.get());
    auto gridMenu = std::make_unique<Kv::MaquetteGridMenu>(tabWidget, m_window);
    checkMenu(QStringLiteral("template-menu"), gridMenu.get());

    // All of these are built before the first one is shown, but after the theme was loaded. They
    // are held by QPointer because a dialog may delete itself when it closes.
    std::vector<std::pair<QString, QPointer<QDialog>>> dialogs = {
        { QStringLiteral("bookmarks-manager"), new Kv::BookmarksManager(m_window, m_window) },
        { QStringLiteral("bookmarks-import"), new Kv::BookmarksImportDialog(m_window) },
        { QStringLiteral("bookmarks-export"), new Kv::BookmarksExportDialog(m_window) },
        { QStringLiteral("history-manager"), new Kv::HistoryManager(m_window, m_window) },
        { QStringLiteral("template-manager"), new Kv::MaquetteGridManager(m_window) },
        { QStringLiteral("about"), new Kv::AboutDialog(m_window) },
        { QStringLiteral("partners"), new Kv::PartnerDialog(m_window) },
        { QStringLiteral("help-us"), new Kv::HelpUsDialog(m_window) },
        { QStringLiteral("cookie-manager"), new Kv::CookieManager },
        { QStringLiteral("adblock-subscription"), new Kv::ADB::SubscriptionDialog(m_window) },
        { QStringLiteral("navigation-control"), new Kv::NavigationControlDialog(m_window) },
        { QStringLiteral("javascript-options"), new Kv::JSOptions(m_window) },
    };
    for (const auto &dialog : dialogs) {
        showAndCheck(dialog.first, dialog.second);
        // Each dialog is gone before the next one shows, so none covers another. Deleting a null
        // pointer does nothing.
        delete dialog.second.data();
    }

    // The ad-block rules tree with a rule of each kind, each in its colour.
    Kv::ADB::CustomList rules;
    for (const char *filter :
        { "@@||allowed.example^", "example.test##.banner", "||off.example^", "||ads.example^" })
        rules.addRule(new Kv::ADB::Rule(QString::fromLatin1(filter), &rules));
    // Rules count from 0, so this turns off "||off.example^" and leaves "||ads.example^" active.
    rules.disableRule(2);
    // Declared after the rules and so destroyed before them, together with the tree, which was
    // given their address.
    QDialog holder(m_window);
    auto *tree = new Kv::ADB::TreeWidget(&rules, &holder);
    tree->refresh();
    tree->expandAll();
    // The dialog has no layout to size the tree, so it gets its size by hand.
    tree->resize(400, 200);
    showAndCheck(QStringLiteral("adblock-rules"), &holder);
    holder.close();

    QPointer<Kv::PreferencesDialog> preferences = new Kv::PreferencesDialog(tabWidget, m_window);
    preferences->show();
    QVERIFY(QTest::qWaitForWindowExposed(preferences));
    auto *pages = preferences->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    QVERIFY(pages);
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentRow(i);
        // Lets the dialog switch to the new page and lay it out before it is read.
        QCoreApplication::processEvents();
        // Showing a window that is already visible changes nothing; the title and the page list
        // are simply checked again with each page.
        showAndCheck(QStringLiteral("preferences-") + QString::number(i), preferences);
    }
    delete preferences.data();

    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

// Every text of a window shows whole where it stands: labels, buttons, check
// boxes and radio buttons, group-box titles, tabs, table headers and list
// rows are as wide as their text needs.
void ContrastTest::checkWhole(const QString &where, QWidget *root)
{
    // Records a failure when the text has less room than it needs, even by one pixel: 83 pixels
    // for a text of 84 are reported, 84 pass.
    const auto cut = [this, &where](const QString &what, const QString &text, int has, int needs) {
        if (has < needs)
            m_failures << QStringLiteral("%1: %2 \"%3\" cut, %4 px for %5")
                              .arg(where, what, text)
                              .arg(has)
                              .arg(needs);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : qAsConst(widgets)) {
        // Out of sight (scrolled down) is no excuse.
        if (!widget->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // A label that wraps grows in height instead of width, and a picture has no text to
            // cut, so both are left out.
            if (!label->wordWrap() && !label->text().isEmpty()
                && label->pixmap(Qt::ReturnByValue).isNull())
                cut(QStringLiteral("label"), label->text(), label->width(),
                    label->sizeHint().width());
        } else if (qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget)
            || qobject_cast<QRadioButton *>(widget)) {
            // The size hint includes the frame and the icon or indicator, so the whole button is
            // compared and not only its text.
            auto *button = static_cast<QAbstractButton *>(widget);
            if (!button->text().isEmpty())
                cut(QStringLiteral("button"), button->text(), button->width(),
                    button->sizeHint().width());
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            // The hint of a group box would also cover its content, so the title is measured
            // directly, with 24 pixels for the space around it.
            if (!group->title().isEmpty())
                cut(QStringLiteral("group box"), group->title(), group->width(),
                    group->fontMetrics().horizontalAdvance(group->title()) + 24);
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            QStringList texts;
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
            // The bar is compared as a whole: if it is narrower than its tabs together need, some
            // of them are cut or scrolled away. The message lists all the titles.
            cut(QStringLiteral("tabs"), texts.join(QLatin1String(", ")), tabs->width(),
                tabs->sizeHint().width());
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            // Row headers stand upright and have no column titles to check.
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (!header->isSectionHidden(i))
                    cut(QStringLiteral("column title"),
                        header->model()->headerData(i, Qt::Horizontal).toString(),
                        header->sectionSize(i), header->sectionSizeHint(i));
            }
        } else if (auto *list = qobject_cast<QListView *>(widget)) {
            if (!list->model())
                continue;
            // Goes through the model and not the screen, so rows that are scrolled out of sight
            // are measured too. Only the first column is looked at.
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                cut(QStringLiteral("row"), index.data().toString(), list->viewport()->width(),
                    list->sizeHintForIndex(index).width());
            }
        }
    }
}

void ContrastTest::wholeTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("theme");
    QStringList languages = QDir(QStringLiteral(":data/locale")).entryList({ "*.qm" });
    // Without this check, a resource folder that is missing would quietly leave only the
    // untranslated rows.
    QVERIFY(languages.size() >= 2);
    // The empty name stands for the built-in English texts, for which no translation is loaded;
    // the row is labelled "en". Two translations would thus give 3 languages x 6 themes = 18 rows.
    languages.prepend(QString());
    for (const QString &language : qAsConst(languages)) {
        for (const char *theme : { "kelvra-default", "kelvra-flat", "tumbra-theme", "Tintara",
                 "dornix-like-light", "dornix-like-dark" }) {
            // Drops the .qm ending, and the translator later finds the file by the remaining name.
            const QString name = QFileInfo(language).baseName();
            QTest::newRow(qPrintable((name.isEmpty() ? QStringLiteral("en") : name)
                + QLatin1Char(' ') + QLatin1String(theme)))
                << name << QString::fromLatin1(theme);
        }
    }
}

// The preferences dialog at the size it opens with, in every shipped
// language and theme: each page reads whole.
void ContrastTest::wholeTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, theme);
    m_failures.clear();
    // Both translators live on the stack and are only pointed to by the application, so they have
    // to stay alive as long as the dialog is shown.
    QTranslator translator;
    QTranslator qtTranslator;
    if (!language.isEmpty()) {
        QVERIFY(translator.load(language, QStringLiteral(":data/locale")));
        // The result is not checked: where Qt has no translation for the language, its own texts
        // simply stay in English.
        qtTranslator.load(QStringLiteral("qt_") + language,
            QLibraryInfo::location(QLibraryInfo::TranslationsPath));
        // Has to come before the dialog is built, since its texts are usually translated while it
        // is constructed.
        QCoreApplication::installTranslator(&translator);
        QCoreApplication::installTranslator(&qtTranslator);
    }
    Kv::Application::instance()->loadTheme(theme, QStringLiteral("dark"));

    QPointer<Kv::PreferencesDialog> preferences
        = new Kv::PreferencesDialog(m_window->tabWidget(), m_window);
    // Changing the window flags hides a widget, so this is done before show().
    preferences->setWindowFlags(Qt::Window);
    preferences->show();
    QVERIFY(QTest::qWaitForWindowExposed(preferences));
    // Whole on the screen as it opens: no part of a page lies out of sight.
    const QRect screen = preferences->screen()->availableGeometry();
    QVERIFY2(preferences->width() <= screen.width() && preferences->height() <= screen.height(),
        qPrintable(QStringLiteral("%1x%2 on a screen of %3x%4")
                       .arg(preferences->width())
                       .arg(preferences->height())
                       .arg(screen.width())
                       .arg(screen.height())));
    auto *pages = preferences->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    QVERIFY(pages);
    // The list and the buttons around the pages are measured again for each page, since the walk
    // starts at the dialog.
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentRow(i);
        QCoreApplication::processEvents();
        checkWhole(QStringLiteral("preferences page ") + pages->item(i)->text(), preferences);
    }
    // Deleted before the translators go, because removing one tells all remaining widgets that the
    // language has changed.
    delete preferences.data();
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::removeTranslator(&qtTranslator);

    // Two widgets on a page with the same text and the same widths give the same line; one of them
    // is enough.
    m_failures.removeDuplicates();
    for (const QString &failure : qAsConst(m_failures))
        qWarning().noquote() << failure;
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

void ContrastTest::fileDialogButtons_data()
{
    readable_data();
}

// The file dialog (opening a file, choosing one to import bookmarks from)
// tells its Back, Forward and Parent Folder buttons apart, each by an icon
// of its own that reads on the theme.
void ContrastTest::fileDialogButtons()
{
    QFETCH(QString, theme);
    m_theme = theme;
    m_failures.clear();
    Kv::Application::instance()->loadTheme(theme, QStringLiteral("dark"));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Three folders side by side give the dialog a history to move through.
    for (const char *name : { "one", "two", "three" })
        QVERIFY(QDir(folder.path()).mkdir(QLatin1String(name)));
    QFileDialog dialog(m_window, QStringLiteral("Open File"), folder.filePath("one"));
    // The dialog the browser shows where the platform has none of its own.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Half way back through the folders seen, where all three buttons work.
    dialog.setDirectory(folder.filePath("two"));
    // The folders seen are now one, two and three, with three shown. One click on Back leads to
    // two, which has one folder behind it, one ahead and a parent above, so that all three buttons
    // are enabled.
    dialog.setDirectory(folder.filePath("three"));
    auto *back = dialog.findChild<QToolButton *>(QStringLiteral("backButton"));
    QVERIFY(back);
    back->click();
    // Makes sure that the click really moved back before the buttons are judged.
    QCOMPARE(dialog.directory().absolutePath(), QDir(folder.filePath("two")).absolutePath());

    // Each icon is compared with those stored before it, so three buttons make 0 + 1 + 2 = 3
    // comparisons and each pair is covered once.
    QHash<QString, QImage> icons;
    for (const char *name : { "backButton", "forwardButton", "toParentButton" }) {
        auto *button = dialog.findChild<QToolButton *>(QLatin1String(name));
        QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        // The icon is rendered at the size the button uses, so a difference that is lost at that
        // size does not count.
        const QImage icon = button->icon().pixmap(button->iconSize()).toImage();
        QVERIFY2(!icon.isNull(), name);
        for (auto it = icons.cbegin(); it != icons.cend(); ++it) {
            if (it.value() == icon)
                m_failures << QStringLiteral("%1 and %2 show the same icon").arg(it.key(), name);
        }
        icons.insert(QLatin1String(name), icon);
    }
    // Having distinct icons is not enough; this also reads their contrast against the theme, along
    // with the rest of the dialog.
    checkWindow(QStringLiteral("file-dialog"), &dialog);

    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

KV_WEB_TEST_MAIN(ContrastTest)

#include "tst_contrast.moc"
