#include "utils/windowtitlewidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace Kv {

namespace {

// Close, maximise and minimise buttons, the window icon and the frame, with
// some margin: title bars of the common window managers fit in this.
const int titleBarExtras = 160;

} // namespace

int windowTitleWidth(const QWidget *window)
{
    // Title bars use a bold system font, a little wider than the window's own.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + titleBarExtras;
}

void keepTitleVisible(QWidget *window)
{
    window->setMinimumWidth(qMax(window->minimumWidth(), windowTitleWidth(window)));
}

} // namespace Kv
