/*
 * Picks one of three cases: all tabs at the maximum, equal shares, or the current tab kept at its
 * own minimum.
 */
#include "window/tabwidths.h"

namespace Kv {

TabWidths TabWidths::compute(
    int available, int count, int maxWidth, int minWidth, int activeMinWidth)
{
    TabWidths widths;
    widths.roomForCloseButtons = available >= count * (minWidth + 25);

    if (available >= count * maxWidth) {
        widths.normalWidth = maxWidth;
        widths.activeWidth = maxWidth;
        return widths;
    }

    const int width = available / count;
    if (width >= activeMinWidth) {
        widths.normalWidth = width;
        widths.activeWidth = width + available - count * width;
    } else {
        // The others share what the current tab's minimum leaves.
        widths.normalWidth = count < 2 ? 0 : (available - activeMinWidth) / (count - 1);
        // With 303 for 5 tabs and an active minimum of 100, the others get 203 / 4 = 50 and the
        // current tab 303 - 200 = 103.
        widths.activeWidth = available - (count - 1) * widths.normalWidth;
    }
    widths.fits = available >= count * minWidth;
    return widths;
}

} // namespace Kv
