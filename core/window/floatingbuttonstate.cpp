#include "window/floatingbuttonstate.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcFloatingButton, "kelvra.window.floatingbutton")

namespace Kv {

namespace {

struct KnownButton
{
    const char *name;
    const char *toolTip;
};

// The tool tips are translated in the window's context, where the buttons'
// targets live.
const KnownButton knownButtons[] = {
    { "fbutton-next", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Go Forward") },
    { "fbutton-back", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Go Back") },
    { "fbutton-home", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Go Home") },
    { "fbutton-add-bookmark", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Add Bookmark") },
    { "fbutton-view-bookmarks", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Show all Bookmarks") },
    { "fbutton-view-history", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Show History") },
    { "fbutton-new-window", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Open New Window") },
    { "fbutton-new-tab", QT_TRANSLATE_NOOP("Kv::BrowserWindow", "Open New Tab") },
};

// The smallest stored QString: a null string is its 4-byte length alone.
constexpr qint64 minimumStringSize = 4;

} // namespace

FloatingButtonState FloatingButtonState::defaults()
{
    FloatingButtonState state;
    for (const KnownButton &button : knownButtons) {
        state.buttons.append({ QString::fromLatin1(button.name),
            QCoreApplication::translate("Kv::BrowserWindow", button.toolTip) });
    }
    return state;
}

QString FloatingButtonState::defaultToolTip(const QString &name)
{
    for (const KnownButton &button : knownButtons) {
        if (name == QLatin1String(button.name))
            return QCoreApplication::translate("Kv::BrowserWindow", button.toolTip);
    }
    return QString();
}

bool FloatingButtonState::isKnownButton(const QString &name)
{
    for (const KnownButton &button : knownButtons) {
        if (name == QLatin1String(button.name))
            return true;
    }
    return false;
}

FloatingButtonState::ReadResult FloatingButtonState::read(
    const QByteArray &data, FloatingButtonState &state)
{
    state = defaults();

    QDataStream stream(data);
    stream.setVersion(QDataStream::Qt_5_15);

    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version <= 0) {
        qCWarning(lcFloatingButton) << "Unreadable floating-button file; using the default buttons";
        return Damaged;
    }
    if (version > currentVersion) {
        qCWarning(lcFloatingButton) << "Floating-button file of the newer version" << version
                                    << "; using the default buttons and keeping the file";
        return Newer;
    }

    qint32 count = 0;
    stream >> count;
    // Every entry takes at least one stored string per field: a count the
    // bytes left cannot hold is damage, not a reason to loop for ever.
    const qint64 entrySize = (version == 3 ? 2 : 1) * minimumStringSize;
    const qint64 left = data.size() - stream.device()->pos();
    if (stream.status() != QDataStream::Ok || count < 0 || qint64(count) * entrySize > left) {
        qCWarning(lcFloatingButton) << "Floating-button file with an impossible button count"
                                    << count << "; using the default buttons";
        return Damaged;
    }

    QVector<Button> buttons;
    QSet<QString> seen;
    for (qint32 i = 0; i < count; ++i) {
        Button button;
        stream >> button.name;
        if (version == 3)
            stream >> button.toolTip;
        if (stream.status() != QDataStream::Ok) {
            qCWarning(lcFloatingButton)
                << "Truncated floating-button file; using the default buttons";
            return Damaged;
        }
        if (version != 3)
            button.toolTip = defaultToolTip(button.name);

        // A button the window has no target for would do nothing, and a
        // name listed twice would give two buttons one place in the order.
        if (!isKnownButton(button.name) || seen.contains(button.name)) {
            qCWarning(lcFloatingButton) << "Skipping the floating button" << button.name;
            continue;
        }
        seen.insert(button.name);
        buttons.append(button);
    }

    int pattern = RightToolbar;
    if (version > 1) {
        qint32 stored = 0;
        stream >> stored;
        if (stream.status() != QDataStream::Ok) {
            qCWarning(lcFloatingButton)
                << "Truncated floating-button file; using the default buttons";
            return Damaged;
        }
        if (stored >= Floating && stored <= LeftToolbar)
            pattern = stored;
        else
            qCWarning(lcFloatingButton) << "Unknown floating-button layout" << stored;
    }

    if (buttons.isEmpty()) {
        // A root without buttons cannot be filled again from the menu, so an
        // empty list would leave the user without navigation for good.
        qCWarning(lcFloatingButton) << "Floating-button file without buttons; using the defaults";
        state.pattern = pattern;
        return Damaged;
    }

    state.buttons = buttons;
    state.pattern = pattern;
    return Read;
}

QByteArray FloatingButtonState::toByteArray() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_15);
    stream << currentVersion << qint32(buttons.count());
    for (const Button &button : buttons)
        stream << button.name << button.toolTip;
    stream << qint32(pattern);
    return data;
}

} // namespace Kv
