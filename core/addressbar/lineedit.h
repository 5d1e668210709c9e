#pragma once

#include "kelvracore_export.h"

#include <QLineEdit>
#include <QList>
#include <QTextLayout>

#include <array>

class QAction;
class QHBoxLayout;
class QMenu;

namespace Kv {

class SideWidget;

// A line edit with an area of small widgets at each edge of its frame, the
// text kept clear of them through the text margins; nine edit actions with
// shortcuts and a context menu built from them; and colouring of parts of the
// text without changing the text.
class KELVRA_CORE_EXPORT LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum WidgetPosition { LeftSide = 0, RightSide = 1 };

    enum EditAction {
        Undo = 0,
        Redo = 1,
        Cut = 2,
        Copy = 3,
        Paste = 4,
        PasteAndGo = 5,
        Delete = 6,
        ClearAll = 7,
        SelectAll = 8,
    };

    explicit LineEdit(QWidget *parent = nullptr);

    void addWidget(QWidget *widget, WidgetPosition position);
    void removeWidget(QWidget *widget);
    void setWidgetSpacing(int spacing);
    int widgetSpacing() const;

    void setTextFormat(const QList<QTextLayout::FormatRange> &formats);
    void clearTextFormat();

    void setMinHeight(int height);
    QSize sizeHint() const override;

    QAction *editAction(EditAction action) const;
    // A new menu of the edit actions; the caller shows and owns it.
    QMenu *createContextMenu();

public Q_SLOTS:
    // Used from the next recomputation of the margins on; a negative value
    // means the width of the left area.
    void setLeftMargin(int margin);
    void updateTextMargins();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    void updateActions();
    void updatePasteActions();
    void slotDelete();

private:
    void setupActions();
    void applyLayoutDirection();

    SideWidget *m_leftWidget = nullptr;
    SideWidget *m_rightWidget = nullptr;
    QHBoxLayout *m_leftLayout = nullptr;
    QHBoxLayout *m_rightLayout = nullptr;
    QHBoxLayout *m_mainLayout = nullptr;
    std::array<QAction *, 9> m_editActions {};
    int m_minHeight = 0;
    int m_leftMargin = -1;
    bool m_ignoreMousePress = false;
};

} // namespace Kv
