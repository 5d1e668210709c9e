/*
 * Keeps the full text apart from the elided text that QLabel shows. Setting a text or resizing the
 * label elides again from the full text, while copying and dragging go back to it when the whole
 * shown text is selected. A press records where a drag may begin, and later moves measure their
 * distance from there.
 */
#include "addressbar/ellipselabel.h"

#include "utils/plaintext.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace Kv {

// Eliding works on characters, so the text is always shown as plain text.
EllipseLabel::EllipseLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

EllipseLabel::EllipseLabel(const QString &text)
    : QLabel()
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void EllipseLabel::setText(const QString &text)
{
    m_originalText = text;
    elide();
}

// Starts from m_originalText and not from the shown text, so a label that grows wider gets its
// hidden middle back.
void EllipseLabel::elide()
{
    QLabel::setText(
        fontMetrics().elidedText(PlainText::bounded(m_originalText), Qt::ElideMiddle, width()));
}

// A selection is one unbroken run, so equal lengths mean equal texts.
bool EllipseLabel::wholeTextSelected() const
{
    // Both empty counts as whole: there is nothing shorter to copy.
    return selectedText().size() == text().size();
}

void EllipseLabel::copy()
{
    QApplication::clipboard()->setText(wholeTextSelected() ? m_originalText : selectedText());
}

void EllipseLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

void EllipseLabel::contextMenuEvent(QContextMenuEvent *event)
{
    // An ignored event goes on to the parent, which may have a menu of its own.
    if (!(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
        event->ignore();
        return;
    }

    QMenu menu;
    QAction *copyAction = menu.addAction(tr("Copy"), this, &EllipseLabel::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelectedText());
    menu.exec(event->globalPos());
}

void EllipseLabel::keyPressEvent(QKeyEvent *event)
{
    // The label's own copy would take the shown, elided text.
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier)
        copy();
    // Keys without any effect here are accepted too, so none travels on to the parent widget.
    event->accept();
}

void EllipseLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        m_dragStart = event->pos();
    QLabel::mousePressEvent(event);
}

void EllipseLabel::mouseMoveEvent(QMouseEvent *event)
{
    // With only a part selected, a move must keep extending the selection, which is QLabel's work.
    if (!(event->buttons() & Qt::LeftButton) || !wholeTextSelected()) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    if ((event->pos() - m_dragStart).manhattanLength() <= QApplication::startDragDistance())
        return;

    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setText(m_originalText);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

} // namespace Kv
