#pragma once

#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "preferences/preferencesdialog.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

#include <functional>
#include <initializer_list>

// What a person does at the tab spaces of the browser's windows, driven
// through real input or the widgets' own event handlers, for the tests of
// where the current space and the keys go.

inline void setToolBarMode(bool on)
{
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), on);
    Kv::Application::instance()->loadSettings();
}

// Closes the windows a test opened and takes back the settings it changed,
// for the next test to start from the stored defaults.
inline void closeWindowsAndForget(
    QList<QPointer<Kv::BrowserWindow>> &windows, std::initializer_list<const char *> keys)
{
    for (const QPointer<Kv::BrowserWindow> &window : qAsConst(windows)) {
        if (window)
            window->close();
    }
    windows.clear();
    {
        Kv::Settings settings;
        for (const char *key : keys)
            settings.remove(QLatin1String(key));
    }
    Kv::Application::instance()->loadSettings();
    QTest::qWait(50);
}

inline bool hasKeys(Kv::TabWidget *space)
{
    return space->isAncestorOf(QApplication::focusWidget());
}

// The class of the widget that has the keys, for failure messages.
inline const char *focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->metaObject()->className() : "no focus";
}

// Drags the current tab of a strip and drops it at a point of another
// widget, as a person's drag does: the drop comes from the strip.
inline void dragTab(Kv::MainTabBar *from, QWidget *to, const QPoint &pos)
{
    auto *drag = new QDrag(from);
    auto *data = new QMimeData;
    data->setData(Kv::MainTabBar::tabMimeType, QByteArray());
    drag->setMimeData(data);
    QPointer<QWidget> target(to);
    QTimer::singleShot(0, to, [=] {
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // Ends the drag's own loop.
        if (target)
            QTest::keyClick(target->window(), Qt::Key_Escape);
    });
    drag->exec(Qt::MoveAction);
}

// The number of tabs of every space of the windows.
inline QMap<Kv::TabWidget *, int> tabCounts(const QList<QPointer<Kv::BrowserWindow>> &windows)
{
    QMap<Kv::TabWidget *, int> counts;
    for (const QPointer<Kv::BrowserWindow> &window : windows) {
        for (int i = 0; window && i < window->tabsSpaceSplitter()->count(); ++i) {
            Kv::TabWidget *space = window->tabsSpaceSplitter()->tabWidget(i);
            counts.insert(space, space->count());
        }
    }
    return counts;
}

// Clicks the widget under a point of another one, where a person's click
// at that point lands.
inline void clickAt(QWidget *widget, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *under = widget->childAt(pos);
    if (!under)
        under = widget;
    QTest::mouseClick(under, button, Qt::NoModifier, under->mapFrom(widget, pos));
}

// A person's click at a point of a widget: the pointer goes there, presses
// and lets go a moment later, through the window as the pointer's events
// come, so that the press reaches whatever lies at that point.
inline void pressAndReleaseAt(
    QWidget *widget, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    const QPoint at = widget->mapTo(top, pos);
    QTest::mouseMove(window, at);
    QTest::mousePress(window, button, {}, at);
    QTest::qWait(30);
    QTest::mouseRelease(window, button, {}, at);
}

// The same in the middle of the widget.
inline void pressAndRelease(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
{
    pressAndReleaseAt(widget, widget->rect().center(), button);
}

// The widget a click at the middle of a widget reaches, for checks that
// nothing lies over it.
inline QWidget *widgetUnderMiddle(QWidget *widget)
{
    QWidget *top = widget->window();
    return top->childAt(widget->mapTo(top, widget->rect().center()));
}

// Presses OK in the boxes of that object name that come in front, as a
// person does once the box is in front of them, having taken the activation
// from the window, for as long as it lives; counts them.
class DialogOk : public QObject
{
public:
    explicit DialogOk(const QString &name)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, name] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != name || !box->isVisible() || !box->isActiveWindow())
                return;
            auto *buttons = box->findChild<QDialogButtonBox *>();
            if (!buttons || !buttons->button(QDialogButtonBox::Ok))
                return;
            ++m_answered;
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        m_timer.start(50);
    }
    int answered() const { return m_answered; }

private:
    QTimer m_timer;
    int m_answered = 0;
};

// Every address held in a stored bookmarks file, in its order.
inline QStringList storedBookmarkUrls(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList urls;
    std::function<void(const QJsonValue &)> collect = [&](const QJsonValue &value) {
        if (value.isArray()) {
            for (const QJsonValue &item : value.toArray())
                collect(item);
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            if (object.value(QLatin1String("url")).isString())
                urls.append(object.value(QLatin1String("url")).toString());
            for (const QJsonValue &item : object)
                collect(item);
        }
    };
    collect(QJsonDocument::fromJson(file.readAll()).object());
    return urls;
}

// Presses the divider between two parts of a grid and moves it to a point
// of the window, through the window as the pointer's events come.
inline void dragDivider(QSplitterHandle *handle, const QPoint &to)
{
    QWindow *window = handle->window()->windowHandle();
    const QPoint grip = handle->mapTo(handle->window(), handle->rect().center());
    QTest::mouseMove(window, grip);
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(window, grip + (to - grip) * step / 5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

// A translation besides the running one, so that choosing it in
// Preferences asks for a restart.
inline bool addSecondLanguage()
{
    const QString locale = Kv::DataPaths::currentProfilePath() + QStringLiteral("/locale");
    QFile french(locale + QStringLiteral("/fr_FR.qm"));
    return QDir().mkpath(locale) && (french.exists() || french.open(QIODevice::WriteOnly));
}

// The window manager gives the activation back to a browser window once a
// box in front of it closes, at a moment of its own. This takes the worst
// one: from the answer on, the manager's word that the window has the focus
// is held back, so that Preferences goes while the window is inactive, and
// the window is active again right after the dialog was deleted, before the
// tab then in front of its space has settled.
class LateActivation : public QObject, public QAbstractNativeEventFilter
{
public:
    LateActivation(QWidget *dialog, QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        qApp->installNativeEventFilter(this);
        QObject::connect(
            dialog, &QObject::destroyed, this,
            [this] {
                qApp->removeNativeEventFilter(this);
                if (m_window && m_window->isVisible())
                    QApplication::setActiveWindow(m_window);
                deleteLater();
            },
            Qt::QueuedConnection);
    }
    ~LateActivation() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        return (event->response_type & ~0x80) == XCB_FOCUS_IN;
    }

private:
    QPointer<QWidget> m_window;
};

enum PreferencesChange {
    NoPreferencesChange = 0x0,
    // Another language than the running one: a message asks for a restart.
    ChangeLanguage = 0x1,
    // The floating button for the tool bars, or back.
    SwitchLayout = 0x2,
};

// Opens Preferences in a tab of the space with its key, makes the changes
// and presses OK, answering the restart message when it comes. A change of
// language goes to the second language (addSecondLanguage()); without one,
// the running language is chosen again, so that no restart message comes.
// On return the Preferences tab has closed; the test has failed otherwise.
// Sets `messageShown` to whether the restart message came.
inline void okInPreferences(Kv::TabWidget *space, int changes, bool *messageShown = nullptr)
{
    const int tabs = space->count();
    QWidget *keys = QApplication::focusWidget();
    QVERIFY2(keys && space->isAncestorOf(keys), focusName());
    QTest::keyClick(keys, Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return space->count() == tabs + 1; }));
    QPointer<Kv::PreferencesDialog> dialog = space->findChild<Kv::PreferencesDialog *>();
    QVERIFY(dialog);
    QVERIFY(waitFor([&] { return dialog->isVisible(); }));

    const QString language = changes & ChangeLanguage
        ? QStringLiteral("fr_FR")
        : Kv::Application::instance()->currentLanguage();
    bool languageFound = false;
    for (QComboBox *list : dialog->findChildren<QComboBox *>()) {
        const int index = list->findData(language.isEmpty() ? QStringLiteral("en_US") : language);
        if (index >= 0 && list->findData(QStringLiteral("en_US")) >= 0) {
            list->setCurrentIndex(index);
            languageFound = true;
        }
    }
    QVERIFY(languageFound);
    if (changes & SwitchLayout) {
        bool switched = false;
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            if (box->text() == QStringLiteral("Use real toolbar instead of floating button")) {
                box->setChecked(!box->isChecked());
                switched = true;
            }
        }
        QVERIFY(switched);
    }

    // The person answers the message once it is in front of them, having
    // taken the activation from the browser's window; the window gets it
    // back at the worst moment (LateActivation).
    bool shown = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->isActiveWindow()) {
            shown = true;
            if (dialog)
                new LateActivation(dialog, dialog->window());
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    answer.start(50);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(waitFor([&] { return !dialog && space->count() == tabs; }));
    answer.stop();
    if (messageShown)
        *messageShown = shown;
}
