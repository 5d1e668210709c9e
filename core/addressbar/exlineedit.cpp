/*
 * Joins an inner line edit, an optional left widget and a clear button into one control. The outer
 * widget is the inner edit's focus proxy, so events arrive here first and are passed on by calling
 * the inner edit's event() directly. Text changes in the inner edit show or hide the clear button,
 * and a click on that button empties the edit. Each resize places the children again through the
 * virtual updateGeometries().
 */
#include "addressbar/exlineedit.h"

#include "addressbar/clearbutton.h"

#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace Kv {

ExLineEdit::ExLineEdit(QWidget *parent)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("exlinedit"));
    setFocusPolicy(m_lineEdit->focusPolicy());
    setSizePolicy(m_lineEdit->sizePolicy());
    setBackgroundRole(m_lineEdit->backgroundRole());
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_MacShowFocusRect, true);

    m_lineEdit->setFrame(false);
    m_lineEdit->setObjectName(QStringLiteral("exlinedit-lineedit"));
    // A click into the inner edit thus focuses the outer widget, whose focus handlers then tell
    // the inner edit.
    m_lineEdit->setFocusProxy(this);
    m_lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);

    m_clearButton = new ClearButton(this);
    m_clearButton->setObjectName(QStringLiteral("exlinedit-clearbutton"));
    connect(m_clearButton, &QAbstractButton::clicked, m_lineEdit, &QLineEdit::clear);
    connect(m_lineEdit, &QLineEdit::textChanged, m_clearButton, &ClearButton::textChanged);
}

void ExLineEdit::setLeftWidget(QWidget *widget)
{
    // The layout code moves the widget in this widget's coordinates, which holds only for a direct
    // child.
    Q_ASSERT(widget && widget->parentWidget() == this);
    m_leftWidget = widget;
    if (m_leftWidget)
        m_leftWidget->setObjectName(QStringLiteral("exlinedit-leftWidget"));
}

void ExLineEdit::initStyleOption(QStyleOptionFrame *option) const
{
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    if (m_lineEdit->isReadOnly())
        option->state |= QStyle::State_ReadOnly;
    option->features = QStyleOptionFrame::None;
}

void ExLineEdit::updateGeometries()
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int h = height();

    int leftX = 0;
    int leftWidth = 0;
    if (m_leftWidget) {
        leftX = rect.x() + 2;
        leftWidth = m_leftWidget->width();
        m_leftWidget->move(leftX, rect.y() + (rect.height() - m_leftWidget->height()) / 2);
    }
    // The last h pixels are left to the square clear button. With a width of 200, a height of 24,
    // contents from x 2 that are 196 wide and a left widget of 20, the edit starts at 24 and is
    // 152 wide, so it ends at 176, where the button begins.
    m_lineEdit->setGeometry(leftX + leftWidth, 0, rect.width() - h - leftWidth, h);
    m_clearButton->setGeometry(width() - h, 0, h, h);
}

QSize ExLineEdit::sizeHint() const
{
    // A framed line edit is what this widget stands in for.
    m_lineEdit->setFrame(true);
    const QSize size = m_lineEdit->sizeHint();
    // The frame is on only while measuring; left on, it would be drawn inside the outer one.
    m_lineEdit->setFrame(false);
    return size;
}

QVariant ExLineEdit::inputMethodQuery(Qt::InputMethodQuery property) const
{
    return m_lineEdit->inputMethodQuery(property);
}

bool ExLineEdit::event(QEvent *event)
{
    // The inner edit must see this event to claim its editing keys before a shortcut elsewhere
    // takes them.
    if (event->type() == QEvent::ShortcutOverride)
        return m_lineEdit->event(event);
    return QWidget::event(event);
}

void ExLineEdit::keyPressEvent(QKeyEvent *event)
{
    m_lineEdit->event(event);
}

void ExLineEdit::focusInEvent(QFocusEvent *event)
{
    m_lineEdit->event(event);
    QWidget::focusInEvent(event);
}

void ExLineEdit::focusOutEvent(QFocusEvent *event)
{
    m_lineEdit->event(event);
    // The completer is looked up at each loss of focus, so one that is set later is connected as
    // well.
    if (QCompleter *completer = m_lineEdit->completer()) {
        // Once per completer is enough: a unique connection.
        connect(completer, QOverload<const QString &>::of(&QCompleter::activated), m_lineEdit,
            &QLineEdit::setText, Qt::UniqueConnection);
    }
    QWidget::focusOutEvent(event);
}

void ExLineEdit::inputMethodEvent(QInputMethodEvent *event)
{
    m_lineEdit->event(event);
}

void ExLineEdit::resizeEvent(QResizeEvent *event)
{
    updateGeometries();
    QWidget::resizeEvent(event);
}

} // namespace Kv
