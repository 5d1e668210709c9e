/*
 * Shows the completion rows in a popup that takes no focus and steers it with keys meant for the
 * address bar. While the list is visible, an application-wide event filter closes it on clicks,
 * wheel turns or focus changes elsewhere and hands key presses to keyPressed(). There a key moves
 * the current row, raises a signal for it, or goes on to the focus proxy, which has to be set to
 * the address bar. Activating or deleting a row is only signalled; the receiver does the work.
 */
#include "addressbar/addressbarcompleterview.h"

#include "addressbar/addressbarcompleterdelegate.h"
#include "addressbar/addressbarcompletermodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace Kv {

AddressBarCompleterView::AddressBarCompleterView()
    : QListView(nullptr)
{
    // The list never takes the keyboard: keys stay with the address bar and
    // reach the list through the event filter below. A grabbing pop-up would
    // move the window system's input focus on every show and hide, and on a
    // loaded machine the main window then lost its activation (and the list
    // and the bar their focus) while the user was typing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeCombo);
    setWindowFlags(Qt::ToolTip | Qt::WindowDoesNotAcceptFocus);
    // The list measures one row and uses that size for all, so the delegate has to give every row
    // the same height.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    qApp->installEventFilter(this);

    m_delegate = new AddressBarCompleterDelegate(this);
    setItemDelegate(m_delegate);
}

void AddressBarCompleterView::setOriginalText(const QString &text)
{
    m_delegate->setOriginalText(text);
}

void AddressBarCompleterView::close()
{
    // closed() goes out on each call, even when the list was hidden already.
    hide();
    verticalScrollBar()->setValue(0);
    m_delegate->setShowSwitchToTab(true);
    emit closed();
}

bool AddressBarCompleterView::isVisitRow(const QModelIndex &index) const
{
    return index.isValid() && index.row() == 0
        && index.data(AddressBarCompleterModel::VisitSearchItemRole).toBool();
}

QModelIndex AddressBarCompleterView::visitRow() const
{
    // On an empty model index(0, 0) is invalid, and so is the result. Two invalid indexes compare
    // equal, so "current == visit" is also true with nothing current and no visit row.
    const QModelIndex first = model() ? model()->index(0, 0) : QModelIndex();
    return isVisitRow(first) ? first : QModelIndex();
}

QWidget *AddressBarCompleterView::focusProxyWindow() const
{
    return focusProxy() ? focusProxy()->window() : nullptr;
}

void AddressBarCompleterView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;

    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->button() == Qt::MiddleButton) {
        emit indexCtrlActivated(index);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The modifiers have to match exactly: a click with Ctrl+Shift activates nothing and goes
        // to QListView.
        if (modifiers == Qt::ControlModifier) {
            emit indexCtrlActivated(index);
            return;
        }
        if (modifiers == Qt::ShiftModifier) {
            emit indexShiftActivated(index);
            return;
        }
        if (modifiers == Qt::NoModifier) {
            emit indexActivated(index);
            return;
        }
    }
    QListView::mouseReleaseEvent(event);
}

bool AddressBarCompleterView::eventFilter(QObject *object, QEvent *event)
{
    // The filter sees the whole application's events, so it has to stay out of the way while the
    // list is hidden and let the list's own events through.
    if (!isVisible() || object == this || object == viewport())
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Positions are compared on the screen because the event may belong to another window with
        // its own coordinates. Returning false lets the click still reach its target.
        if (!rect().contains(mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPos())))
            close();
        return false;

    case QEvent::Wheel:
        if (!rect().contains(
                mapFromGlobal(static_cast<QWheelEvent *>(event)->globalPosition().toPoint())))
            close();
        return false;

    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Shift) {
            m_delegate->setShowSwitchToTab(true);
            viewport()->update();
            return true;
        }
        return false;

    case QEvent::FocusOut: {
        // Windows report focus changes too; the widgets' own events decide.
        if (!object->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A context menu takes the focus with PopupFocusReason and leaves the list open. Focus
        // lost to a click needs nothing here, since the press case above has already closed the
        // list if the click was outside.
        if (reason != Qt::PopupFocusReason && reason != Qt::MouseFocusReason)
            close();
        return false;
    }

    case QEvent::Move:
    case QEvent::Resize:
        if (object->isWidgetType() && object == focusProxyWindow())
            close();
        return false;

    case QEvent::KeyPress:
        return keyPressed(object, static_cast<QKeyEvent *>(event));

    default:
        return false;
    }
}

// Returns true when the key is used up and false when it should go on to its receiver. The forward
// lambda calls the bar's event() directly, which skips event filters; sending the key instead
// would bring it straight back here.
bool AddressBarCompleterView::keyPressed(QObject *object, QKeyEvent *event)
{
    Q_UNUSED(object)
    QWidget *bar = focusProxy();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QModelIndex current = currentIndex();
    const QModelIndex visit = visitRow();
    const int rows = model() ? model()->rowCount() : 0;
    const QModelIndex last = rows > 0 ? model()->index(rows - 1, 0) : QModelIndex();

    // Hands the key to the bar and keeps it from anyone else.
    auto forward = [bar, event] {
        // QWidget::event() is protected; through QObject it is public.
        if (bar)
            static_cast<QObject *>(bar)->event(event);
        return true;
    };

    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;

    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (modifiers != Qt::NoModifier)
            return false;
        if (bar) {
            // Unlike a forwarded key, this one is sent through the filter again, so it comes back
            // as Up or Down and moves the current row.
            QKeyEvent step(QEvent::KeyPress,
                event->key() == Qt::Key_Tab ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(bar, &step);
        }
        return true;
    }

    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid()) {
            if (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier) {
                emit indexActivated(current);
                return true;
            }
            if (modifiers == Qt::ShiftModifier) {
                emit indexShiftActivated(current);
                return true;
            }
            if (modifiers == Qt::ControlModifier) {
                emit indexCtrlActivated(current);
                return true;
            }
        }
        return forward();

    case Qt::Key_Delete:
        // The visit row is no history entry and cannot be deleted. With a row not wholly in view,
        // the key goes to the bar instead.
        if (current.isValid() && current != visit
            && viewport()->rect().contains(visualRect(current))) {
            emit indexDeleteRequested(current);
            return true;
        }
        return forward();

    case Qt::Key_Home:
        if (modifiers & Qt::ControlModifier) {
            if (rows > 0)
                setCurrentIndex(model()->index(0, 0));
            scrollToTop();
            return true;
        }
        close();
        return forward();

    case Qt::Key_End:
        if (modifiers & Qt::ControlModifier) {
            setCurrentIndex(last);
            return true;
        }
        close();
        return forward();

    case Qt::Key_Up:
        // With rows 0 to 3 and a visit row at 0, Up goes 2, 1, 0, 3. Without a visit row it passes
        // through no selection: 1, 0, none, 3.
        if (!current.isValid() || current == visit)
            setCurrentIndex(last);
        else if (current.row() > 0)
            setCurrentIndex(model()->index(current.row() - 1, 0));
        else
            setCurrentIndex(QModelIndex());
        return true;

    case Qt::Key_Down:
        if (!current.isValid()) {
            setCurrentIndex(rows > 0 ? model()->index(0, 0) : QModelIndex());
        } else if (current == visit && current != last) {
            setCurrentIndex(model()->index(current.row() + 1, 0));
        } else if (current == last) {
            // Without a visit row this index is invalid and clears the selection, so the next Down
            // starts at row 0.
            setCurrentIndex(visit);
            scrollToTop();
        } else {
            setCurrentIndex(model()->index(current.row() + 1, 0));
        }
        return true;

    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (modifiers != Qt::NoModifier)
            return false;
        const QModelIndex target = moveCursor(
            event->key() == Qt::Key_PageUp ? MovePageUp : MovePageDown, Qt::NoModifier);
        setCurrentIndex(target);
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
        return true;
    }

    case Qt::Key_Shift:
        // Shift turns off the switch-to-tab hint until eventFilter() sees its release. On the
        // visit row this happens only while the mouse is over the list; otherwise the key goes to
        // the bar.
        if (current != visit || rect().contains(mapFromGlobal(QCursor::pos()))) {
            m_delegate->setShowSwitchToTab(false);
            viewport()->update();
            return true;
        }
        return forward();

    case Qt::Key_F4:
        // The list closes, and returning false leaves Alt+F4 to have its usual effect.
        if (modifiers == Qt::AltModifier)
            close();
        return false;

    default:
        return forward();
    }
}

} // namespace Kv
