#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Kv {

// What the profile's fbutton.dat holds: the floating button's action buttons
// in their order, with their tool tips, and its layout. Reading and writing
// live here, apart from the widgets, so the file can be checked without a
// window. The file is shared by every window of the profile.
class KELVRA_CORE_EXPORT FloatingButtonState
{
public:
    struct Button
    {
        QString name;
        QString toolTip;
        bool operator==(const Button &other) const
        {
            return name == other.name && toolTip == other.toolTip;
        }
    };

    enum ReadResult {
        Read,    // the file's buttons and layout
        Newer,   // written by a newer program: defaults, and the file is kept
        Damaged, // empty, truncated or malformed: defaults
    };

    // The layout values stored in the file (RootFloatingButton::Pattern).
    enum { Floating = 1, TopToolbar = 2, BottomToolbar = 3, RightToolbar = 4, LeftToolbar = 5 };
    static constexpr qint32 currentVersion = 3;

    // The eight buttons in their default order, with translated tool tips,
    // laid out down the right edge.
    static FloatingButtonState defaults();
    // The translated default tool tip of a known button; empty for others.
    static QString defaultToolTip(const QString &name);
    static bool isKnownButton(const QString &name);

    // Fills state from the bytes of the file. Whatever is not Read leaves
    // state at the defaults, so the user never ends up without buttons.
    static ReadResult read(const QByteArray &data, FloatingButtonState &state);
    QByteArray toByteArray() const;

    QVector<Button> buttons;
    int pattern = RightToolbar;
};

} // namespace Kv
