#include "window/rootfloatingbutton.h"

#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/tabwidget.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QtMath>

#include <algorithm>

namespace Kv {

RootFloatingButton::RootFloatingButton(BrowserWindow *window, QWidget *parent, Pattern pattern)
    : QPushButton(parent)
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

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4.0);
    shadow->setOffset(0, 4.0);
    setGraphicsEffect(shadow);

    connect(this, &QWidget::customContextMenuRequested, this, &RootFloatingButton::showMenu);
    show();
}

RootFloatingButton::~RootFloatingButton()
{
    qDeleteAll(m_buttons);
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
    QList<FloatingButton *> list = m_buttons.values();
    std::sort(list.begin(), list.end(),
        [](FloatingButton *a, FloatingButton *b) { return a->index() < b->index(); });
    return list;
}

QPoint RootFloatingButton::spaceBase(TabWidget *tabWidget) const
{
    return tabWidget->mapTo(parentWidget(), tabWidget->pos());
}

QPoint RootFloatingButton::clampToWindow(QPoint point) const
{
    const QWidget *area = parentWidget();
    point.setX(qBound(0, point.x(), qMax(0, area->width() - width())));
    point.setY(qBound(0, point.y(), qMax(0, area->height() - height())));
    return point;
}

void RootFloatingButton::tabWidgetChanged(TabWidget *tabWidget)
{
    if (!tabWidget)
        return;

    closeButton();

    QPoint target = clampToWindow(spaceBase(tabWidget));
    raise();
    if (m_pattern == Floating) {
        move(target);
        return;
    }
    if (m_pattern == RightToolbar)
        target.rx() += tabWidget->width() - 2 * width();
    else if (m_pattern == BottomToolbar)
        target.ry() += tabWidget->height() - 2 * height();
    move(target);

    expandInToolbar(tabWidget);
}

void RootFloatingButton::expandAround(const QPoint &center)
{
    if (m_expanded)
        return;
    m_expanded = true;

    const QList<FloatingButton *> list = buttons();
    const int n = list.count();
    if (n == 0)
        return;

    const int step = 360 / n;
    const int radius = width() + 15;
    for (int k = 0; k < n; ++k) {
        const float angle = float((k + 1) * step) * 0.017453292f;
        const QPoint target(int(std::cos(angle) * radius + center.x()),
            int(std::sin(angle) * radius + center.y()));
        FloatingButton *button = list.at(k);
        button->move(center);
        button->moveButton(target, 200, false);
    }
}

void RootFloatingButton::expandInToolbar(TabWidget *tabWidget)
{
    if (m_expanded || !tabWidget)
        return;
    m_expanded = true;

    const QPoint base = spaceBase(tabWidget);
    const int w = width();
    const int h = height();
    const QList<FloatingButton *> list = buttons();
    for (int d = 1; d <= list.count(); ++d) {
        QPoint target;
        switch (m_pattern) {
        case TopToolbar:
            target = QPoint(base.x() + w * d, base.y());
            break;
        case BottomToolbar:
            target = QPoint(base.x() + w * d, base.y() + tabWidget->height() - 2 * h);
            break;
        case RightToolbar:
            target = QPoint(base.x() + tabWidget->width() - 2 * w, base.y() + h * d);
            break;
        case LeftToolbar:
            target = QPoint(base.x(), base.y() + h * d);
            break;
        default:
            break;
        }
        FloatingButton *button = list.at(d - 1);
        button->move(pos());
        button->moveButton(target, 200, false);
    }
}

void RootFloatingButton::closeButton()
{
    if (!m_expanded)
        return;
    for (FloatingButton *button : qAsConst(m_buttons))
        button->moveButton(pos(), 100, true);
    m_expanded = false;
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
