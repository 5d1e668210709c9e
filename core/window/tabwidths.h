#pragma once

#include "kelvracore_export.h"

namespace Kv {

// How the normal tabs of a strip share the width of their bar: every tab is
// as wide as the maximum while that fits, else the bar is shared equally and
// the current tab takes the rounding remainder (and at least its own
// minimum). Pure arithmetic, so that the rule can be checked without a strip.
struct KELVRA_CORE_EXPORT TabWidths
{
    // Width of every normal tab but the current one.
    int normalWidth = 0;
    // Width of the current normal tab.
    int activeWidth = 0;
    // False when the tabs do not fit at their minimum width: the bar then
    // overflows and scrolls.
    bool fits = true;
    // True when every normal tab can show a close button.
    bool roomForCloseButtons = false;

    // available: the bar's width less the width kept free beside the tabs;
    // count: the number of normal tabs.
    static TabWidths compute(
        int available, int count, int maxWidth, int minWidth, int activeMinWidth);
};

} // namespace Kv
