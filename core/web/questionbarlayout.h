#pragma once

#include "kelvracore_export.h"

#include <QLayout>
#include <QVector>

class QLabel;

namespace Kv {

// The layout of a question bar across the top of a tab: an icon, the
// question, and the controls that answer it (check boxes and buttons).
// While the question fits beside the controls within the bar's line height,
// all of it is one line, the controls at its end. In a narrower bar the
// question takes the first line beside the icon, its words wrapped, and the
// controls follow on lines of their own at the end side, as many on each
// line as fit, so that every control keeps the width its text needs. The last
// two controls are the answers and stay side by side: the bar stays
// answerable down to the width of the two answers or of its widest control.
// The bar is as tall as its lines are at the width it is given.
class KELVRA_CORE_EXPORT QuestionBarLayout : public QLayout
{
    Q_OBJECT

public:
    explicit QuestionBarLayout(QWidget *bar);
    ~QuestionBarLayout() override;

    void setIcon(QWidget *icon);
    void setQuestion(QLabel *question);
    void addControl(QWidget *control);

    // The bar's height, margins included, while it holds one line.
    void setLineHeight(int height);
    int lineHeight() const { return m_lineHeight; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void invalidate() override;
    void setGeometry(const QRect &rect) override;

private:
    enum Role { Icon, Question, Control };
    struct Item
    {
        QLayoutItem *item;
        Role role;
    };

    void add(QLayoutItem *item, Role role);
    // Lays the items out in the contents rectangle and answers the height
    // they take; with place false it only measures.
    int arrange(const QRect &contents, bool place) const;

    QVector<Item> m_items;
    int m_lineHeight = 0;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = -1;
};

} // namespace Kv
