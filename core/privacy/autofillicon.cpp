/*
 * Turns mouse releases on a label into click signals and opens a popup of logins on a plain left
 * click. The host sets the view and the logins beforehand; iconClicked() hands both to a new popup
 * placed at the icon's parent, and does nothing once the view is gone.
 */
#include "privacy/autofillicon.h"

#include "privacy/autofillwidget.h"
#include "web/webview.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace Kv {

AutoFillIcon::AutoFillIcon(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("addressbar-autofillicon"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Choose username to login"));
    setFocusPolicy(Qt::ClickFocus);

    connect(this, &AutoFillIcon::clicked, this, &AutoFillIcon::iconClicked);
}

void AutoFillIcon::setWebView(WebView *view)
{
    m_view = view;
}

void AutoFillIcon::setFormData(const QVector<PasswordEntry> &data)
{
    m_data = data;
}

void AutoFillIcon::iconClicked()
{
    if (!m_view)
        return;

    auto *widget = new AutoFillWidget(m_view, this);
    widget->setFormData(m_data);
    widget->showAt(parentWidget());
}

void AutoFillIcon::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

void AutoFillIcon::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    event->accept();
}

// A release outside the icon emits nothing, so a press can be cancelled by dragging away. Ctrl
// with the left button counts as a middle click, but only when Ctrl is the sole modifier.
void AutoFillIcon::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->pos())) {
        if (event->button() == Qt::LeftButton) {
            if (event->modifiers() == Qt::ControlModifier)
                emit middleClicked(event->globalPos());
            else
                emit clicked(event->globalPos());
            return;
        }
        if (event->button() == Qt::MiddleButton) {
            emit middleClicked(event->globalPos());
            return;
        }
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace Kv
