#pragma once

#include "kelvracore_export.h"

class QWidget;

namespace Kv {

// The width a window needs for the window manager to show its whole title:
// the title in the title bar's font, plus room for the bar's buttons and
// frame.
KELVRA_CORE_EXPORT int windowTitleWidth(const QWidget *window);

// Keeps a small dialog at least that wide, so its title is not cut short.
KELVRA_CORE_EXPORT void keepTitleVisible(QWidget *window);

} // namespace Kv
