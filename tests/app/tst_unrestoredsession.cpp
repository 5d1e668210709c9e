#include "app/application.h"
#include "app/datapaths.h"
#include "app/restoredata.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "filebytes.h"
#include "signalwaiter.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QtTest>

// The browser started on a profile whose settings file lost the start-up
// choice ("restore the last session") to damage: the session of the last run
// is not restored, and the first save of the smaller new session keeps a
// copy of it; a copy kept that way by an earlier run is offered, and opens
// into a window of its own.
namespace {

QString profileDir()
{
    return TestProfile::configDir() + QStringLiteral("/profiles/default");
}

// The start-up choice is the damaged line.
const QByteArray s_settings = "installed=true\n"
    + QByteArray("[Settings]\nafterLaunch=@Variant(\0\0\0\x0b\x60\0\0\0)\n", 42)
    + "[Web-Settings]\nDoNotTrack=true\n";

// One window; each tab space holds `tabs` tabs.
QByteArray sessionBytes(const QVector<int> &spaces)
{
    Kv::BrowserWindow::SavedWindow window;
    int x = 0;
    for (int tabs : spaces) {
        Kv::TabsSpaceSplitter::SavedTabsSpace space;
        space.x = x++;
        for (int i = 0; i < tabs; ++i) {
            Kv::WebTab::SavedTab tab;
            tab.url = QUrl(QStringLiteral("about:blank#%1-%2").arg(x).arg(i));
            tab.title = tab.url.toString();
            space.tabs.append(tab);
        }
        space.currentTab = 0;
        window.tabsSpaces.append(space);
    }
    Kv::RestoreData data;
    data.windows = { window };
    return data.sessionFileBytes();
}

const QByteArray s_lastSession = sessionBytes({ 3, 3, 3 });
const QByteArray s_keptEarlier = sessionBytes({ 2 });

int tabsOf(Kv::BrowserWindow *window)
{
    int tabs = 0;
    for (int i = 0; i < window->tabsSpaceSplitter()->count(); ++i)
        tabs += window->tabWidget(i)->count();
    return tabs;
}

QMessageBox *offer()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Kelvra: Session not restored"))
            return box;
    }
    return nullptr;
}

} // namespace

class UnrestoredSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void smallerSessionKeepsACopy();
    void keptSessionIsOfferedAndOpens();
};

void UnrestoredSessionTest::smallerSessionKeepsACopy()
{
    auto *app = Kv::Application::instance();
    Kv::BrowserWindow *window = app->getWindow();
    QVERIFY(window);
    QVERIFY(waitFor([window] { return window->isVisible(); }));
    QCOMPARE(window->tabsSpaceSplitter()->count(), 1);

    // The first save (the automatic one, or this) replaces nine tabs with
    // one only after a copy of the nine is kept.
    QVERIFY(app->saveSession(false));
    QVERIFY(readBytes(profileDir() + QStringLiteral("/session.dat")) != s_lastSession);
    const QStringList kept = QDir(profileDir()).entryList(
        { QStringLiteral("session-not-restored*.dat") }, QDir::Files, QDir::Name);
    QCOMPARE(kept.size(), 2);
    QStringList contents;
    for (const QString &name : kept)
        contents << QString::fromLatin1(readBytes(profileDir() + QLatin1Char('/') + name).toHex());
    QVERIFY(contents.contains(QString::fromLatin1(s_lastSession.toHex())));

    // Later saves replace the session file as always, with no more copies.
    QVERIFY(app->saveSession(false));
    QCOMPARE(QDir(profileDir())
                 .entryList({ QStringLiteral("session-not-restored*.dat") }, QDir::Files)
                 .size(),
        2);
}

void UnrestoredSessionTest::keptSessionIsOfferedAndOpens()
{
    auto *app = Kv::Application::instance();
    Kv::BrowserWindow *first = app->getWindow();
    // Only the copy an earlier run kept is offered, above the first window.
    QVERIFY(waitFor([] { return offer() != nullptr; }));
    QMessageBox *box = offer();
    QCOMPARE(box->parentWidget(), first);
    QVERIFY(box->text().contains(QStringLiteral("session-not-restored.dat")));
    QVERIFY(box->text().contains(QStringLiteral("2 tab")));

    const int windows = app->windowCount();
    QAbstractButton *open = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QLatin1String("Open Session"))
            open = button;
    }
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(waitFor([&] { return app->windowCount() == windows + 1; }));
    Kv::BrowserWindow *opened = app->windows().first();
    QVERIFY(opened != first);
    QVERIFY(waitFor([opened] { return tabsOf(opened) == 2; }));
    QVERIFY(!QFile::exists(profileDir() + QStringLiteral("/session-not-restored.dat")));
    QVERIFY(waitFor([] { return offer() == nullptr; }));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();

    if (!QDir().mkpath(profileDir())
        || !writeBytes(
            profileDir() + QStringLiteral("/version"), Kv::Application::currentVersion.toUtf8())
        || !writeBytes(profileDir() + QStringLiteral("/settings.ini"), s_settings)
        || !writeBytes(profileDir() + QStringLiteral("/session.dat"), s_lastSession)
        || !writeBytes(profileDir() + QStringLiteral("/session-not-restored.dat"), s_keptEarlier))
        return 1;

    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<UnrestoredSessionTest>(argc, argv);
}

#include "tst_unrestoredsession.moc"
