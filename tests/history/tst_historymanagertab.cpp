#include "app/application.h"
#include "history/historymanager.h"
#include "history/historytreeview.h"
#include "web/loadrequest.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/rootfloatingbutton.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"
#include "../window/patternmenu.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QtTest>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::FloatingButton;
using Kv::HistoryManager;
using Kv::RootFloatingButton;
using Kv::TabWidget;

namespace {

bool settled(RootFloatingButton *root)
{
    for (FloatingButton *button : root->buttons()) {
        if (button->isMoving())
            return false;
    }
    return true;
}

QRect inWindow(BrowserWindow *window, const QWidget *widget)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QString describe(const QRect &rect)
{
    return QStringLiteral("%1x%2 at %3,%4")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y());
}

// Empty when the manager fills the height of its tab and its tree takes
// all of it that the search field and the buttons leave; else what is wrong.
QString unfilled(BrowserWindow *window, HistoryManager *manager)
{
    const QWidget *column = manager->parentWidget();
    const QRect page = inWindow(window, manager);
    const QRect tab = inWindow(window, column);
    if (page.top() != tab.top() || page.bottom() != tab.bottom()) {
        return QStringLiteral("the manager is %1 in a tab of %2")
            .arg(describe(page), describe(tab));
    }
    auto *grid = qobject_cast<QGridLayout *>(manager->layout());
    const QWidget *search
        = manager->findChild<QLineEdit *>(QStringLiteral("history-manager-search"));
    const QWidget *remove
        = manager->findChild<QPushButton *>(QStringLiteral("history-manager-delete"));
    if (!grid || !search || !remove)
        return QStringLiteral("the manager lacks its layout or controls");
    const QMargins margins = grid->contentsMargins();
    const int left = manager->height() - margins.top() - margins.bottom() - search->height()
        - remove->height() - 2 * grid->verticalSpacing();
    const int tree = manager->treeView()->height();
    // A row's height may round a pixel either way.
    if (qAbs(tree - left) > 2) {
        return QStringLiteral("the tree is %1 px high where %2 px are left (manager %3)")
            .arg(tree)
            .arg(left)
            .arg(describe(page));
    }
    return QString();
}

// True once the manager has the place its tab's layout gives it.
bool laidOut(QWidget *page)
{
    const QLayout *layout = page->parentWidget()->layout();
    return layout && page->geometry() == layout->contentsRect();
}

} // namespace

// The history manager in a tab of a window of two spaces side by side,
// opened from the floating button: however wide the space and wherever the
// button lies, the manager fills its tab and its tree takes the height the
// search field and buttons leave.
class HistoryManagerTabTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fillsItsTab_data();
    void fillsItsTab();

private:
    static BrowserWindow *window() { return Application::instance()->getWindow(); }
};

void HistoryManagerTabTest::initTestCase()
{
    QVERIFY(waitFor([] {
        BrowserWindow *w = window();
        return w && w->tabWidget() && w->tabWidget()->count() >= 1 && w->floatingButton();
    }));
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void HistoryManagerTabTest::fillsItsTab_data()
{
    QTest::addColumn<int>("spaceWidth");
    QTest::addColumn<bool>("fanned");

    // 0: both spaces of equal width (F10).
    QTest::newRow("half width, docked column") << 0 << false;
    QTest::newRow("narrow, docked column") << 400 << false;
    QTest::newRow("half width, fanned out over the tree") << 0 << true;
}

void HistoryManagerTabTest::fillsItsTab()
{
    QFETCH(int, spaceWidth);
    QFETCH(bool, fanned);

    BrowserWindow *w = window();
    const QSize size = w->size();
    w->resize(1200, 720);
    Kv::TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *left = w->tabWidget(0);
    TabWidget *right = grid->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, left);
    right->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Application::SelectTab);
    RootFloatingButton *root = w->floatingButton();
    auto restore = qScopeGuard([&] {
        grid->removeTabsSpace(right);
        w->resize(size);
        choosePattern(root, QStringLiteral("Right Toolbar"));
    });
    w->tabWidgetIndexChanged(right);
    QVERIFY(waitFor([&] { return w->size() == QSize(1200, 720) && right->isVisible(); }));
    grid->autoResize();
    if (spaceWidth > 0) {
        auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(columns && columns->count() == 2);
        columns->setSizes({ columns->width() - spaceWidth, spaceWidth });
        QVERIFY(waitFor([&] { return right->width() < spaceWidth + 20; }));
    }

    choosePattern(root, QStringLiteral("Floating"));
    choosePattern(root, QStringLiteral("Right Toolbar"));
    QVERIFY(waitFor([&] { return settled(root) && root->dockedSpace() == right; }));
    auto *history = w->findChild<FloatingButton *>(QStringLiteral("fbutton-view-history"));
    QVERIFY(history);
    const int tabs = right->count();
    QTest::mouseClick(history, Qt::LeftButton, Qt::NoModifier, history->rect().center());
    QVERIFY(waitFor([&] { return right->count() == tabs + 1; }));
    auto *manager = qobject_cast<HistoryManager *>(right->application(right->webTab()));
    QVERIFY(manager);
    QVERIFY(QTest::qWaitForWindowExposed(manager));

    if (fanned) {
        choosePattern(root, QStringLiteral("Floating"));
        root->closeButton(false);
        root->move(inWindow(w, manager->treeView()).center());
        QVERIFY(waitFor([root] { return settled(root); }));
        QTest::mouseClick(root, Qt::LeftButton, Qt::NoModifier, QPoint(24, 24));
        QVERIFY(root->isExpanded());
    }

    // The room the manager makes for the button at rest, as the tab reckons
    // it whenever the tab or the button moves.
    QVERIFY(waitFor([&] { return settled(root) && laidOut(manager); }));
    right->webTab()->keepClearOfFloatingButton();
    QVERIFY(waitFor([&] { return laidOut(manager); }));
    const QString wrong = unfilled(w, manager);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    if (!fanned && spaceWidth == 0) {
        // As wide as half the window, the manager has room beside the column.
        const QRect page = inWindow(w, manager);
        QVERIFY2(!page.intersects(root->footprint()),
            qPrintable(QStringLiteral("the manager, %1, lies under the buttons, %2")
                           .arg(describe(page), describe(root->footprint()))));
    }
}

KV_WEB_TEST_MAIN(HistoryManagerTabTest)
#include "tst_historymanagertab.moc"
