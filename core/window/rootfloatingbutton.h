#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QVector>

class QTimer;

namespace Kv {

class BrowserWindow;
class FloatingButton;
class TabWidget;

// The navigation control of a window in floating-button mode: a round
// button that floats over the window, or docks to an edge of the current tab
// space, with the action buttons (back, forward, home, ...) fanned out
// around it on a click or lined up beside it. The action buttons are
// children of the window, not of the root, so that they can lie anywhere
// over it. The root deletes them when it goes on its own (tool-bar mode
// switched on); when the window goes, its child list may reach them first
// (raise() reorders it), so the root holds them through guarded pointers.
class KELVRA_CORE_EXPORT RootFloatingButton : public QPushButton
{
    Q_OBJECT

public:
    enum Pattern {
        Floating = 1,
        TopToolbar = 2,
        BottomToolbar = 3,
        RightToolbar = 4,
        LeftToolbar = 5,
    };
    Q_ENUM(Pattern)

    RootFloatingButton(BrowserWindow *window, QWidget *parent, Pattern pattern);
    ~RootFloatingButton() override;

    // A new action button at the end of the order; a button of the same
    // name is replaced.
    void addButton(const QString &name, const QString &toolTip);
    FloatingButton *button(const QString &name) const;
    // The action buttons in their order.
    QList<FloatingButton *> buttons() const;

    Pattern pattern() const { return m_pattern; }
    void setPattern(Pattern pattern) { m_pattern = pattern; }
    bool isExpanded() const { return m_expanded; }
    // The space the buttons are lined up on; null while the root floats.
    TabWidget *dockedSpace() const;

    // Places the root on a tab space and, docked, lines the buttons up.
    // Docked, it then follows that space when the grid changes its size or
    // place. Not animated, the buttons are put in their places at once (a
    // window coming up has nothing to show the move from). Buttons already
    // lined up where they belong on that space stay as they are.
    void tabWidgetChanged(TabWidget *tabWidget, bool animated = true);
    void expandAround(const QPoint &center);
    void expandInToolbar(TabWidget *tabWidget, bool animated = true);
    void closeButton(bool animated = true);

    // What the root and the buttons lined up beside it cover once at rest,
    // in the window's coordinates. A fan opens over the page: its buttons
    // only pass, and the root alone counts while it is out.
    QRect footprint() const;
    // The margins that keep area clear of footprint (both in the same
    // coordinates): a band along one side of area, reaching from that edge
    // past footprint, on the side that gives up the least room of those
    // the area can spare (room: the width and the height it can give up).
    // When no side can spare a whole band, the band that leaves the least of
    // footprint over area, as deep as the room allows. None when the two do
    // not meet.
    static QMargins clearance(const QRect &area, const QRect &footprint,
        const QSize &room = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Where, in their order, count buttons of size go when they fan out
    // around a root whose top-left corner is at root: on a circle around it
    // when that lies whole in area, else on arcs around it turned toward
    // area's inside, ring after ring, none over another or over the root.
    // Each button lies whole in area when area can hold one.
    static QVector<QPoint> fan(const QRect &area, const QPoint &root, const QSize &size, int count);

public Q_SLOTS:
    void showMenu(const QPoint &pos);

Q_SIGNALS:
    void patternChanged(Kv::RootFloatingButton::Pattern newPattern);
    void statusChanged();
    void footprintChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private Q_SLOTS:
    void changePattern();

private:
    struct Placement
    {
        QPoint root;
        QVector<QPoint> buttons;
    };

    // The part of a space the buttons dock to, in the window's coordinates.
    QRect dockArea(TabWidget *tabWidget) const;
    // Where the root and, in order, the action buttons go in a docked
    // pattern.
    Placement docked(TabWidget *tabWidget) const;
    // Docked on tabWidget, with the root and every button at rest in its
    // place there.
    bool isDockedOn(TabWidget *tabWidget) const;
    QPoint clampToWindow(QPoint point) const;
    void watchSpace(TabWidget *tabWidget);
    void followSpace();

    QHash<QString, QPointer<FloatingButton>> m_buttons;
    // The space docked to, and it with its ancestors up to the window,
    // whose moves and resizes move the space.
    QPointer<TabWidget> m_space;
    QVector<QPointer<QWidget>> m_watched;
    QTimer *m_followTimer;
    Pattern m_pattern;
    QPoint m_pressPosition;
    BrowserWindow *m_window;
    bool m_moved = false;
    bool m_expanded = false;
    // The buttons are out fanned around the root, not lined up.
    bool m_fanned = false;
};

} // namespace Kv
