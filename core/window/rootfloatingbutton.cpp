#include "window/rootfloatingbutton.h"

#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/tabwidget.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Kv {

RootFloatingButton::RootFloatingButton(BrowserWindow *window, QWidget *parent, Pattern pattern)
    : QPushButton(parent)
    , m_followTimer(new QTimer(this))
    , m_pattern(pattern)
    , m_window(window)
{
    setFixedSize(48, 48);
    setIconSize(QSize(48, 48));
    setFlat(true);
    setObjectName(QStringLiteral("fbutton-root"));
    setToolTip(tr("Floating button"));
    setCursor(Qt::SizeAllCursor);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Like its buttons, it never takes the keyboard from the page.
    setFocusPolicy(Qt::NoFocus);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4.0);
    shadow->setOffset(0, 4.0);
    setGraphicsEffect(shadow);

    connect(this, &QWidget::customContextMenuRequested, this, &RootFloatingButton::showMenu);

    // A splitter drag moves the space many times in a row: it is followed
    // once the events of the moment are through.
    m_followTimer->setSingleShot(true);
    m_followTimer->setInterval(0);
    connect(m_followTimer, &QTimer::timeout, this, &RootFloatingButton::followSpace);
    show();
}

RootFloatingButton::~RootFloatingButton()
{
    for (const QPointer<FloatingButton> &button : qAsConst(m_buttons))
        delete button.data();
}

void RootFloatingButton::addButton(const QString &name, const QString &toolTip)
{
    auto *button = new FloatingButton(this, name, toolTip);
    button->setIndex(m_buttons.count());
    connect(button, &FloatingButton::statusChanged, this, &RootFloatingButton::statusChanged);
    if (FloatingButton *old = m_buttons.value(name)) {
        // The replaced button takes its place in the order.
        button->setIndex(old->index());
        delete old;
    }
    m_buttons.insert(name, button);
}

FloatingButton *RootFloatingButton::button(const QString &name) const
{
    return m_buttons.value(name);
}

QList<FloatingButton *> RootFloatingButton::buttons() const
{
    QList<FloatingButton *> list;
    for (const QPointer<FloatingButton> &button : m_buttons) {
        if (button)
            list.append(button.data());
    }
    std::sort(list.begin(), list.end(),
        [](FloatingButton *a, FloatingButton *b) { return a->index() < b->index(); });
    return list;
}

QRect RootFloatingButton::dockArea(TabWidget *tabWidget) const
{
    const QWidget *area = parentWidget();
    QRect rect(area->mapFromGlobal(tabWidget->mapToGlobal(QPoint(0, 0))), tabWidget->size());
    // The current tab's address bar stays in sight: the buttons dock to the
    // page below it. A tab that shows one of the browser's own pages hides
    // its view but keeps the view's column, right below the bar: that column
    // is the page's place in every tab, so the buttons stay put when the
    // space is laid out anew while such a page is shown (a theme applied
    // from the preferences).
    WebTab *tab = tabWidget->webTab(-1);
    QWidget *view = tab ? tab->webView() : nullptr;
    if (view && !view->isVisible() && view->parentWidget() != tab)
        view = view->parentWidget();
    if (view && view->isVisible()) {
        const int top = area->mapFromGlobal(view->mapToGlobal(QPoint(0, 0))).y();
        if (top > rect.top() && top < rect.bottom())
            rect.setTop(top);
    }
    return rect;
}

QPoint RootFloatingButton::clampToWindow(QPoint point) const
{
    const QWidget *area = parentWidget();
    point.setX(qBound(0, point.x(), qMax(0, area->width() - width())));
    point.setY(qBound(0, point.y(), qMax(0, area->height() - height())));
    return point;
}

RootFloatingButton::Placement RootFloatingButton::docked(TabWidget *tabWidget) const
{
    const QRect area = dockArea(tabWidget);
    const int w = width();
    const int h = height();

    // The root sits one button's size in from the right and bottom edges,
    // and always inside the area.
    QPoint root = area.topLeft();
    if (m_pattern == RightToolbar)
        root.rx() += area.width() - 2 * w;
    else if (m_pattern == BottomToolbar)
        root.ry() += area.height() - 2 * h;
    root.setX(qBound(area.left(), root.x(), qMax(area.left(), area.right() + 1 - w)));
    root.setY(qBound(area.top(), root.y(), qMax(area.top(), area.bottom() + 1 - h)));
    root = clampToWindow(root);

    // The buttons line up beside the root; a line that would run past the
    // space's edge goes on in a next line (further in from the edge the
    // root sits at, starting level with the root), so that every button can
    // be reached.
    QPoint step;
    QPoint wrap;
    int room = 0;
    switch (m_pattern) {
    case TopToolbar:
    case BottomToolbar:
        step = QPoint(w, 0);
        wrap = QPoint(0, m_pattern == TopToolbar ? h : -h);
        room = (area.right() + 1 - (root.x() + w)) / w;
        break;
    case RightToolbar:
    case LeftToolbar:
        step = QPoint(0, h);
        wrap = QPoint(m_pattern == LeftToolbar ? w : -w, 0);
        room = (area.bottom() + 1 - (root.y() + h)) / h;
        break;
    default:
        break;
    }
    const int perLine = qMax(1, room);
    const int count = buttons().count();
    const int lines = count <= perLine ? 1 : 2 + (count - perLine - 1) / (perLine + 1);

    // Lines that go up or left from a root at the bottom or right edge: the
    // root moves towards that edge until they all fit in the area.
    if (m_pattern == BottomToolbar)
        root.setY(qMin(qMax(root.y(), area.top() + (lines - 1) * h), qMax(area.top(), area.bottom() + 1 - h)));
    else if (m_pattern == RightToolbar)
        root.setX(qMin(qMax(root.x(), area.left() + (lines - 1) * w), qMax(area.left(), area.right() + 1 - w)));

    Placement placement;
    placement.root = root;
    for (int i = 0; i < count; ++i) {
        if (step.isNull()) {
            placement.buttons.append(QPoint(0, 0));
        } else if (i < perLine) {
            placement.buttons.append(root + step * (i + 1));
        } else {
            const int next = i - perLine;
            placement.buttons.append(root + step * (next % (perLine + 1)) + wrap * (1 + next / (perLine + 1)));
        }
    }
    return placement;
}

TabWidget *RootFloatingButton::dockedSpace() const
{
    return m_pattern != Floating && m_expanded ? m_space.data() : nullptr;
}

bool RootFloatingButton::isDockedOn(TabWidget *tabWidget) const
{
    if (m_pattern == Floating || !m_expanded || m_space != tabWidget)
        return false;
    const Placement placement = docked(tabWidget);
    if (pos() != placement.root)
        return false;
    const QList<FloatingButton *> list = buttons();
    for (int i = 0; i < list.count(); ++i) {
        const FloatingButton *button = list.at(i);
        if (button->isHidden() || button->isMoving() || button->pos() != placement.buttons.at(i))
            return false;
    }
    return true;
}

void RootFloatingButton::watchSpace(TabWidget *tabWidget)
{
    for (const QPointer<QWidget> &widget : qAsConst(m_watched)) {
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
    m_space = tabWidget;
    for (QWidget *widget = tabWidget; widget && widget != parentWidget();
         widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
}

bool RootFloatingButton::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        if (m_pattern != Floating && m_expanded)
            m_followTimer->start();
        break;
    default:
        break;
    }
    return QPushButton::eventFilter(watched, event);
}

void RootFloatingButton::followSpace()
{
    if (!m_space || m_pattern == Floating || !m_expanded)
        return;
    // A space taken out of the grid is left to the window, which docks the
    // button on the space that is current then.
    if (!m_space->isVisibleTo(parentWidget()) || !parentWidget()->isAncestorOf(m_space))
        return;

    watchSpace(m_space);
    const Placement placement = docked(m_space);
    move(placement.root);
    const QList<FloatingButton *> list = buttons();
    for (int i = 0; i < list.count(); ++i)
        list.at(i)->place(placement.buttons.at(i));
    emit footprintChanged();
}

void RootFloatingButton::tabWidgetChanged(TabWidget *tabWidget, bool animated)
{
    if (!tabWidget)
        return;
    raise();
    // A window's resize re-docks the buttons, its first one included: one
    // that leaves them where they are must not slide them in and out again,
    // repainting the page under them all the while.
    if (isDockedOn(tabWidget))
        return;

    closeButton(animated);
    if (m_pattern == Floating) {
        move(clampToWindow(dockArea(tabWidget).topLeft()));
        return;
    }
    move(docked(tabWidget).root);
    expandInToolbar(tabWidget, animated);
}

void RootFloatingButton::expandAround(const QPoint &center)
{
    if (m_expanded)
        return;
    m_expanded = true;
    m_fanned = true;

    const QList<FloatingButton *> list = buttons();
    const int n = list.count();
    if (n == 0)
        return;

    const QVector<QPoint> targets = fan(parentWidget()->rect(), center, size(), n);
    for (int k = 0; k < n; ++k) {
        FloatingButton *button = list.at(k);
        button->move(center);
        button->moveButton(targets.at(k), 200, false);
    }
    emit footprintChanged();
}

QVector<QPoint> RootFloatingButton::fan(
    const QRect &area, const QPoint &root, const QSize &size, int count)
{
    QVector<QPoint> circle;
    if (count <= 0)
        return circle;
    // The places of a button's top-left corner that leave it whole in area.
    const QRect inside(area.topLeft(),
        QSize(
            qMax(1, area.width() - size.width() + 1), qMax(1, area.height() - size.height() + 1)));

    const int step = 360 / count;
    const int radius = size.width() + 15;
    bool fits = true;
    for (int k = 0; k < count; ++k) {
        const float angle = float((k + 1) * step) * 0.017453292f;
        const QPoint target(
            int(std::cos(angle) * radius + root.x()), int(std::sin(angle) * radius + root.y()));
        fits = fits && inside.contains(target);
        circle.append(target);
    }
    if (fits)
        return circle;

    // Near an edge or a corner, or in a small window, the circle would leave
    // the window and buttons there could not be reached. The buttons go on
    // rings around the root instead, each a button's diagonal (and a pixel
    // each way for rounding) further out than the last, so that no button
    // covers another or the root. On each ring they fill the arcs that lie
    // inside, the longest first, side by side a diagonal apart; an arc with
    // fewer buttons than it could take holds them around its middle.
    const double gap = std::hypot(size.width(), size.height()) + 2.0;
    auto at = [&root](double degrees, double distance) {
        const double angle = qDegreesToRadians(degrees);
        return QPoint(root.x() + qRound(std::cos(angle) * distance),
            root.y() + qRound(std::sin(angle) * distance));
    };
    QVector<QPoint> places;
    // Past the area's width and height together, no ring meets it.
    for (int ring = 1; places.count() < count && gap * ring <= area.width() + area.height();
         ++ring) {
        const double distance = gap * ring;
        bool inArea[360];
        bool whole = true;
        for (int degree = 0; degree < 360; ++degree) {
            inArea[degree] = inside.contains(at(degree, distance));
            whole = whole && inArea[degree];
        }
        const double apart = qRadiansToDegrees(2.0 * std::asin(qMin(1.0, gap / (2.0 * distance))));

        // Each arc: the degree it starts at, and how many degrees it spans
        // beyond its first.
        QVector<QPair<int, int>> arcs;
        if (whole) {
            arcs.append({ 0, 360 });
        } else {
            for (int degree = 0; degree < 360; ++degree) {
                if (!inArea[degree] || inArea[(degree + 359) % 360])
                    continue;
                int span = 0;
                while (inArea[(degree + span + 1) % 360])
                    ++span;
                arcs.append({ degree, span });
            }
        }
        std::stable_sort(arcs.begin(), arcs.end(),
            [](const QPair<int, int> &a, const QPair<int, int> &b) { return a.second > b.second; });

        // Two arcs may lie close, apart only where the ring crosses a
        // corner or pokes out over an edge: a button too close to one on
        // the ring already waits for the next ring.
        QVector<double> taken;
        auto clear = [&taken, apart](double degrees) {
            for (double other : qAsConst(taken)) {
                const double between = std::fmod(std::abs(degrees - other), 360.0);
                if (qMin(between, 360.0 - between) < apart - 1e-6)
                    return false;
            }
            return true;
        };
        for (const QPair<int, int> &arc : qAsConst(arcs)) {
            // An arc round most of the ring ends close to its own start.
            const double usable = qMin(double(arc.second), 360.0 - apart);
            const int room = whole ? int(360.0 / apart) : int(usable / apart) + 1;
            const int take = qMin(room, count - places.count());
            if (take <= 0)
                break;
            double spacing = 0.0;
            double first = arc.first;
            if (whole) {
                spacing = 360.0 / room;
            } else if (room > 1) {
                spacing = usable / (room - 1);
                first += (arc.second - spacing * (take - 1)) / 2.0;
            } else {
                first += arc.second / 2.0;
            }
            for (int i = 0; i < take; ++i) {
                const double degrees = first + spacing * i;
                if (clear(degrees)) {
                    taken.append(degrees);
                    places.append(at(degrees, distance));
                }
            }
        }
    }
    // A window too small for them all: the rest stay on the circle, pushed
    // in from the edges.
    for (int k = places.count(); k < count; ++k)
        places.append(circle.at(k));
    // Rounding at an arc's very end may still leave a pixel out.
    for (QPoint &place : places) {
        place.setX(qBound(inside.left(), place.x(), inside.right()));
        place.setY(qBound(inside.top(), place.y(), inside.bottom()));
    }
    return places;
}

void RootFloatingButton::expandInToolbar(TabWidget *tabWidget, bool animated)
{
    if (m_expanded || !tabWidget)
        return;
    m_expanded = true;
    watchSpace(tabWidget);

    const Placement placement = docked(tabWidget);
    const QList<FloatingButton *> list = buttons();
    for (int i = 0; i < list.count(); ++i) {
        FloatingButton *button = list.at(i);
        if (!animated) {
            button->place(placement.buttons.at(i));
            continue;
        }
        button->move(pos());
        button->moveButton(placement.buttons.at(i), 200, false);
    }
    emit footprintChanged();
}

void RootFloatingButton::closeButton(bool animated)
{
    if (!m_expanded)
        return;
    const QList<FloatingButton *> list = buttons();
    for (FloatingButton *button : list) {
        if (animated) {
            button->moveButton(pos(), 100, true);
        } else {
            button->place(pos());
            button->hide();
        }
    }
    m_expanded = false;
    m_fanned = false;
    emit footprintChanged();
}

QRect RootFloatingButton::footprint() const
{
    if (!isVisibleTo(parentWidget()))
        return QRect();
    QRect area = geometry();
    if (m_fanned)
        return area;
    for (const FloatingButton *button : buttons()) {
        if (button->isVisibleTo(parentWidget()))
            area |= QRect(button->restingPosition(), button->size());
    }
    return area;
}

QMargins RootFloatingButton::clearance(const QRect &area, const QRect &footprint, const QSize &room)
{
    const QRect overlap = area & footprint;
    if (overlap.isEmpty())
        return QMargins();
    // Each side in the order: left, top, right, bottom. A band's depth
    // reaches from that edge of area past footprint.
    const int depth[] = { footprint.right() + 1 - area.left(), footprint.bottom() + 1 - area.top(),
        area.right() + 1 - footprint.left(), area.bottom() + 1 - footprint.top() };
    int side = -1;
    int sideDepth = 0;
    qint64 sideCovered = 0;
    qint64 sideCost = 0;
    for (int i = 0; i < 4; ++i) {
        const bool across = i % 2 == 0;
        const int spare = qMax(0, across ? room.width() : room.height());
        const int band = qMin(depth[i], spare);
        // What the band leaves of the overlap.
        int width = overlap.width();
        int height = overlap.height();
        switch (i) {
        case 0:
            width = overlap.right() + 1 - qMax(overlap.left(), area.left() + band);
            break;
        case 1:
            height = overlap.bottom() + 1 - qMax(overlap.top(), area.top() + band);
            break;
        case 2:
            width = qMin(overlap.right(), area.right() - band) + 1 - overlap.left();
            break;
        default:
            height = qMin(overlap.bottom(), area.bottom() - band) + 1 - overlap.top();
            break;
        }
        const qint64 covered = qint64(qMax(0, width)) * qMax(0, height);
        const qint64 cost = qint64(band) * (across ? area.height() : area.width());
        if (side < 0 || covered < sideCovered || (covered == sideCovered && cost < sideCost)) {
            side = i;
            sideDepth = band;
            sideCovered = covered;
            sideCost = cost;
        }
    }
    return QMargins(side == 0 ? sideDepth : 0, side == 1 ? sideDepth : 0, side == 2 ? sideDepth : 0,
        side == 3 ? sideDepth : 0);
}

void RootFloatingButton::moveEvent(QMoveEvent *event)
{
    QPushButton::moveEvent(event);
    emit footprintChanged();
}

void RootFloatingButton::showMenu(const QPoint &pos)
{
    QMenu menu(m_window);
    QMenu *patterns = menu.addMenu(tr("Patterns"));

    auto add = [this, patterns](const QString &text, Pattern pattern) {
        QAction *action = patterns->addAction(text, this, &RootFloatingButton::changePattern);
        action->setData(int(pattern));
        action->setShortcut(QKeySequence());
    };
    add(tr("Floating"), Floating);
    patterns->addSeparator();
    add(tr("Left Toolbar"), LeftToolbar);
    add(tr("Right Toolbar"), RightToolbar);
    add(tr("Top Toolbar"), TopToolbar);
    add(tr("Bottom Toolbar"), BottomToolbar);

    menu.exec(mapToGlobal(pos + QPoint(0, 1)));
}

void RootFloatingButton::changePattern()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const int value = action->data().toInt();
    if (value < Floating || value > LeftToolbar)
        return;
    m_pattern = Pattern(value);
    emit patternChanged(m_pattern);
    emit statusChanged();
    emit footprintChanged();
}

void RootFloatingButton::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->pos();
    QPushButton::mousePressEvent(event);
}

void RootFloatingButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;

    if (m_pattern != Floating) {
        m_pattern = Floating;
        emit statusChanged();
        emit footprintChanged();
    }
    if (m_expanded)
        closeButton();
    move(clampToWindow(mapToParent(event->pos() - m_pressPosition)));
    m_moved = true;
}

void RootFloatingButton::mouseReleaseEvent(QMouseEvent *event)
{
    setDown(false);
    if (!m_moved && event->button() == Qt::LeftButton && m_pattern == Floating) {
        if (m_expanded)
            closeButton();
        else
            expandAround(pos());
    }
    m_moved = false;
}

} // namespace Kv
