/*
 * Extends QLineEdit with a row of widgets on each side, a fixed set of edit actions and a
 * selection that follows mouse focus. The side widgets lie over the edit in its own layout, and
 * their size hints become text margins that keep the text clear of them. Text and selection
 * changes refresh the enabled state of the actions, which serve both as shortcuts and as entries
 * of the context menu. Focus and press handlers share a flag that makes the first click select
 * everything.
 */
#include "addressbar/lineedit.h"

#include "addressbar/sidewidget.h"
#include "app/application.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSpacerItem>

namespace Kv {

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_mainLayout = new QHBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);

    m_leftWidget = new SideWidget(this);
    m_leftWidget->resize(0, 0);
    m_leftLayout = new QHBoxLayout(m_leftWidget);
    m_leftLayout->setContentsMargins(0, 0, 0, 0);

    m_rightWidget = new SideWidget(this);
    m_rightWidget->resize(0, 0);
    m_rightLayout = new QHBoxLayout(m_rightWidget);
    m_rightLayout->setContentsMargins(0, 0, 2, 0);

    m_mainLayout->addWidget(m_leftWidget, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretching spacer pushes the two side widgets apart to the opposite ends of the edit.
    m_mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_mainLayout->addWidget(m_rightWidget, 0, Qt::AlignRight | Qt::AlignVCenter);
    applyLayoutDirection();

    m_leftLayout->setSpacing(3);
    m_rightLayout->setSpacing(3);
    updateTextMargins();

    // Adding, removing or resizing a side widget's content thus moves the text margins without the
    // caller's help.
    connect(m_leftWidget, &SideWidget::sizeHintChanged, this, &LineEdit::updateTextMargins);
    connect(m_rightWidget, &SideWidget::sizeHintChanged, this, &LineEdit::updateTextMargins);

    setupActions();

    connect(this, &QLineEdit::textChanged, this, &LineEdit::updateActions);
    connect(this, &QLineEdit::selectionChanged, this, &LineEdit::updateActions);
    // The signals only report later changes, so the first state is set by hand, after
    // setupActions() has filled the array.
    updateActions();
}

void LineEdit::setupActions()
{
    // One row per action. The position in the table is the index into m_editActions, so a new
    // action needs its row at the place its enum value has.
    struct ActionInfo
    {
        const char *text;
        const char *shortcut;
        const char *icon;
    };
    // In the order of EditAction.
    const ActionInfo infos[] = {
        { QT_TR_NOOP("&Undo"), "Ctrl+Z", "edit-undo" },
        { QT_TR_NOOP("&Redo"), "Ctrl+Shift+Z", "edit-redo" },
        { QT_TR_NOOP("Cu&t"), "Ctrl+X", "edit-cut" },
        { QT_TR_NOOP("&Copy"), "Ctrl+C", "edit-copy" },
        { QT_TR_NOOP("&Paste"), "Ctrl+V", "edit-past" },
        { "", "Ctrl+Shift+V", "" },
        { QT_TR_NOOP("Delete"), "", "edit-delete" },
        { QT_TR_NOOP("Clear All"), "", "edit-clear" },
        { QT_TR_NOOP("Select All"), "Ctrl+A", "edit-select-all" },
    };

    for (int i = 0; i < int(m_editActions.size()); ++i) {
        const ActionInfo &info = infos[i];
        auto *action = new QAction(*info.text ? tr(info.text) : QString(), this);
        if (*info.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        // The shortcut works only while this edit or a child of it has the focus, so several edits
        // in one window do not compete for the same keys.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (*info.icon)
            action->setIcon(
                Application::getAppIcon(QString::fromLatin1(info.icon), QStringLiteral("edit")));
        m_editActions[i] = action;
    }

    connect(m_editActions[Undo], &QAction::triggered, this, &QLineEdit::undo);
    connect(m_editActions[Redo], &QAction::triggered, this, &QLineEdit::redo);
    connect(m_editActions[Cut], &QAction::triggered, this, &QLineEdit::cut);
    connect(m_editActions[Copy], &QAction::triggered, this, &QLineEdit::copy);
    connect(m_editActions[Paste], &QAction::triggered, this, &QLineEdit::paste);
    // Paste-and-go has no meaning for a plain line edit; subclasses handle its key.
    connect(m_editActions[Delete], &QAction::triggered, this, &LineEdit::slotDelete);
    connect(m_editActions[ClearAll], &QAction::triggered, this, &QLineEdit::clear);
    connect(m_editActions[SelectAll], &QAction::triggered, this, &QLineEdit::selectAll);

    // A shortcut is live only once its action belongs to a widget, even if the action is never
    // shown in a menu.
    for (QAction *action : m_editActions)
        addAction(action);
}

// Runs from the constructor and on each change of direction; the three layouts must turn together,
// or the widgets inside a side would keep their old order.
void LineEdit::applyLayoutDirection()
{
    const QBoxLayout::Direction direction
        = layoutDirection() == Qt::RightToLeft ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight;
    m_mainLayout->setDirection(direction);
    m_leftLayout->setDirection(direction);
    m_rightLayout->setDirection(direction);
}

void LineEdit::addWidget(QWidget *widget, WidgetPosition position)
{
    if (!widget)
        return;
    if (position != LeftSide)
        m_rightLayout->addWidget(widget);
    else
        m_leftLayout->addWidget(widget);
}

void LineEdit::removeWidget(QWidget *widget)
{
    if (!widget)
        return;
    // The caller need not know the side: removing a widget from a layout that does not hold it
    // does nothing.
    m_leftLayout->removeWidget(widget);
    m_rightLayout->removeWidget(widget);
    // Leaving the layout neither deletes the widget nor changes its parent, so it would stay
    // visible at its old place.
    widget->hide();
}

void LineEdit::setWidgetSpacing(int spacing)
{
    m_leftLayout->setSpacing(spacing);
    m_rightLayout->setSpacing(spacing);
    // Spacing adds to the width of each side, so the margins are computed again.
    updateTextMargins();
}

int LineEdit::widgetSpacing() const
{
    return m_leftLayout->spacing();
}

void LineEdit::setTextFormat(const QList<QTextLayout::FormatRange> &formats)
{
    // An input-method event with empty pre-edit text formats the committed
    // text without touching it; its positions are relative to the cursor.
    QList<QInputMethodEvent::Attribute> attributes;
    attributes.reserve(formats.size());
    for (const QTextLayout::FormatRange &range : formats) {
        // With the cursor at 5, a range that starts at 2 is sent as -3.
        attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
            range.start - cursorPosition(), range.length, range.format));
    }
    QInputMethodEvent event(QString(), attributes);
    // The qualified name calls this class's handler directly, past any override in a subclass.
    LineEdit::event(&event);
}

void LineEdit::clearTextFormat()
{
    // Each such event replaces the formats of the one before, so an empty list removes them all.
    setTextFormat(QList<QTextLayout::FormatRange>());
}

void LineEdit::setMinHeight(int height)
{
    // Only stored here; sizeHint() applies it the next time a layout asks.
    m_minHeight = height;
}

QSize LineEdit::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    if (size.height() < m_minHeight)
        size.setHeight(m_minHeight);
    return size;
}

QAction *LineEdit::editAction(EditAction action) const
{
    return m_editActions.at(action);
}

// The menu is a child of this edit and lives until the caller deletes it or the edit goes. The
// actions belong to the edit, so deleting the menu leaves them intact.
QMenu *LineEdit::createContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("edit-menu"));

    if (!isReadOnly()) {
        menu->addAction(m_editActions[Undo]);
        menu->addAction(m_editActions[Redo]);
        menu->addSeparator();
        menu->addAction(m_editActions[Cut]);
    }
    menu->addAction(m_editActions[Copy]);
    if (!isReadOnly()) {
        // The clipboard is looked at only now, just before the entries are shown.
        updatePasteActions();
        menu->addAction(m_editActions[Paste]);
        // Joins the menu only once it has been given a text.
        if (!m_editActions[PasteAndGo]->text().isEmpty())
            menu->addAction(m_editActions[PasteAndGo]);
        menu->addAction(m_editActions[Delete]);
        menu->addAction(m_editActions[ClearAll]);
    }
    menu->addSeparator();
    menu->addAction(m_editActions[SelectAll]);
    return menu;
}

void LineEdit::setLeftMargin(int margin)
{
    // Takes effect at the next updateTextMargins(). Zero or more is a fixed margin; a negative
    // value lets the left widget decide.
    m_leftMargin = margin;
}

void LineEdit::updateTextMargins()
{
    // With a left widget 20 wide, a stored margin of -1 gives 20, while 0 gives 0.
    const int left = m_leftMargin >= 0 ? m_leftMargin : m_leftWidget->sizeHint().width();
    const int right = m_rightWidget->sizeHint().width();
    setTextMargins(left, 0, right, 0);
}

void LineEdit::updateActions()
{
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();
    // In the password modes the real text must not reach the clipboard, so cut and copy stay off.
    const bool normalEcho = echoMode() == QLineEdit::Normal;

    m_editActions[Undo]->setEnabled(editable && isUndoAvailable());
    m_editActions[Redo]->setEnabled(editable && isRedoAvailable());
    m_editActions[Cut]->setEnabled(editable && selected && normalEcho);
    m_editActions[Copy]->setEnabled(selected && normalEcho);
    m_editActions[Delete]->setEnabled(editable && selected);
    m_editActions[SelectAll]->setEnabled(!text().isEmpty() && selectedText() != text());
    // Clipboard changes are not followed here, so both stay enabled to keep their shortcuts
    // working; updatePasteActions() narrows them for the menu, and the next text or selection
    // change enables them again.
    m_editActions[Paste]->setEnabled(true);
    m_editActions[PasteAndGo]->setEnabled(true);
}

void LineEdit::updatePasteActions()
{
    const bool canPaste = !isReadOnly() && !QApplication::clipboard()->text().isEmpty();
    m_editActions[Paste]->setEnabled(canPaste);
    m_editActions[PasteAndGo]->setEnabled(canPaste);
}

void LineEdit::slotDelete()
{
    // Without a selection, del() would remove the character after the cursor.
    if (hasSelectedText())
        del();
}

bool LineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        applyLayoutDirection();
    // The edit selects its own text; menus around it that also hold Ctrl+A
    // (the tab space's) must not take the key or make it ambiguous.
    if (event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::SelectAll)) {
        // Accepting the override makes Qt deliver the key as an ordinary key press to this edit
        // instead of starting a shortcut.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void LineEdit::mousePressEvent(QMouseEvent *event)
{
    // The click that gave the focus keeps the whole text selected.
    if (m_ignoreMousePress) {
        // Cleared at once, so only one press is swallowed and the next click places the cursor as
        // usual.
        m_ignoreMousePress = false;
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void LineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Selects everything instead of the word under the pointer, which is the base class's
    // behaviour. The test is exact: with another button held as well, the base class handles it.
    if (event->buttons() == Qt::LeftButton) {
        selectAll();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void LineEdit::focusInEvent(QFocusEvent *event)
{
    // Qt delivers the focus event before the press that caused it, so the flag is ready when
    // mousePressEvent() runs. Without it, that press would drop the selection made here.
    if (event->reason() == Qt::MouseFocusReason) {
        m_ignoreMousePress = true;
        selectAll();
    }
    QLineEdit::focusInEvent(event);
}

void LineEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both sides span the full height, so their layouts can centre the widgets vertically.
    m_leftWidget->setFixedHeight(height());
    m_rightWidget->setFixedHeight(height());
}

} // namespace Kv
