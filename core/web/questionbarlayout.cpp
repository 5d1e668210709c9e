#include "web/questionbarlayout.h"

#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace Kv {

QuestionBarLayout::QuestionBarLayout(QWidget *bar)
    : QLayout(bar)
{
}

QuestionBarLayout::~QuestionBarLayout()
{
    for (const Item &item : qAsConst(m_items))
        delete item.item;
}

void QuestionBarLayout::setIcon(QWidget *icon)
{
    addChildWidget(icon);
    add(new QWidgetItem(icon), Icon);
}

void QuestionBarLayout::setQuestion(QLabel *question)
{
    addChildWidget(question);
    add(new QWidgetItem(question), Question);
}

void QuestionBarLayout::addControl(QWidget *control)
{
    addWidget(control);
}

void QuestionBarLayout::setLineHeight(int height)
{
    m_lineHeight = height;
    invalidate();
}

void QuestionBarLayout::add(QLayoutItem *item, Role role)
{
    m_items.append({ item, role });
    invalidate();
}

void QuestionBarLayout::addItem(QLayoutItem *item)
{
    add(item, Control);
}

int QuestionBarLayout::count() const
{
    return m_items.size();
}

QLayoutItem *QuestionBarLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).item : nullptr;
}

QLayoutItem *QuestionBarLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations QuestionBarLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool QuestionBarLayout::hasHeightForWidth() const
{
    return true;
}

int QuestionBarLayout::heightForWidth(int width) const
{
    // Asked again and again for the same width while the bar and the tab's
    // area of bars settle; measuring wraps the question each time.
    if (width != m_cachedWidth) {
        const QMargins margins = contentsMargins();
        m_cachedHeight = arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false)
            + margins.top() + margins.bottom();
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

void QuestionBarLayout::invalidate()
{
    m_cachedWidth = -1;
    QLayout::invalidate();
}

namespace {

int spacingOf(const QLayout *layout)
{
    const int spacing = layout->spacing();
    if (spacing >= 0 || !layout->parentWidget())
        return qMax(0, spacing);
    return qMax(0,
        layout->parentWidget()->style()->layoutSpacing(
            QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal));
}

// What the question needs: the height its lines take at a width.
int questionHeight(const QLayoutItem *question, int width)
{
    return question->hasHeightForWidth() ? question->heightForWidth(width)
                                         : question->sizeHint().height();
}

bool questionFits(const QLayoutItem *question, int width, int height)
{
    return width >= question->minimumSize().width()
        && (question->hasHeightForWidth() || width >= question->sizeHint().width())
        && questionHeight(question, width) <= height;
}

} // namespace

QSize QuestionBarLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int spacing = spacingOf(this);
    int width = 0;
    int height = 0;
    for (const Item &item : m_items) {
        if (item.item->isEmpty())
            continue;
        const QSize hint = item.item->sizeHint();
        width += (width > 0 ? spacing : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    return QSize(width + margins.left() + margins.right(),
        qMax(m_lineHeight, height + margins.top() + margins.bottom()));
}

QSize QuestionBarLayout::minimumSize() const
{
    // Each control may take a line of its own but the last two, the answers,
    // which stay side by side; the question wraps. A word of the question
    // longer than the line (a long user or host name) does not widen the bar:
    // wider than its tab, the bar would lose its answers at the end. The
    // question breaks such a word instead.
    const QMargins margins = contentsMargins();
    const int spacing = spacingOf(this);
    int width = 0;
    int height = 0;
    int answers = 0;
    int answerCount = 0;
    for (auto item = m_items.crbegin(); item != m_items.crend(); ++item) {
        if (item->item->isEmpty() || item->role == Question)
            continue;
        const QSize hint = item->item->sizeHint();
        width = qMax(width, hint.width());
        height = qMax(height, hint.height());
        if (item->role == Control && answerCount < 2)
            answers += (answerCount++ > 0 ? spacing : 0) + hint.width();
    }
    width = qMax(width, answers);
    return QSize(width + margins.left() + margins.right(),
        qMax(m_lineHeight, height + margins.top() + margins.bottom()));
}

void QuestionBarLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // The bar takes the height its lines need at the width it is given, as
    // a layout of fixed size makes its widget the size it asks for. That
    // height follows from the width alone, so the bar settles at once.
    if (QWidget *bar = parentWidget()) {
        const int height = totalHeightForWidth(bar->width());
        if (bar->minimumHeight() != height || bar->maximumHeight() != height)
            bar->setFixedHeight(height);
    }
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int QuestionBarLayout::arrange(const QRect &contents, bool place) const
{
    const int spacing = spacingOf(this);
    QLayoutItem *icon = nullptr;
    QLayoutItem *question = nullptr;
    QVector<QLayoutItem *> controls;
    for (const Item &item : m_items) {
        if (item.item->isEmpty())
            continue;
        if (item.role == Icon)
            icon = item.item;
        else if (item.role == Question)
            question = item.item;
        else
            controls.append(item.item);
    }

    const Qt::LayoutDirection direction
        = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    auto put = [&](QLayoutItem *item, const QRect &rect) {
        if (place)
            item->setGeometry(QStyle::visualRect(direction, contents, rect));
    };

    const QSize iconSize = icon ? icon->sizeHint() : QSize(0, 0);
    const int lead = icon ? iconSize.width() + spacing : 0;
    // The controls side by side, each with the space before it.
    int controlsWidth = 0;
    int controlsHeight = 0;
    for (const QLayoutItem *control : qAsConst(controls)) {
        controlsWidth += spacing + control->sizeHint().width();
        controlsHeight = qMax(controlsHeight, control->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    const int line = std::max(
        { m_lineHeight - margins.top() - margins.bottom(), controlsHeight, iconSize.height() });

    // One line, while the question fits beside the controls in it.
    const int textWidth = contents.width() - lead - controlsWidth;
    if (question ? questionFits(question, textWidth, line) : textWidth >= 0) {
        int x = contents.left();
        if (icon)
            put(icon, QRect(QPoint(x, contents.top() + (line - iconSize.height()) / 2), iconSize));
        if (question)
            put(question, QRect(x + lead, contents.top(), textWidth, line));
        x = contents.right() + 1 - controlsWidth;
        for (QLayoutItem *control : qAsConst(controls)) {
            const QSize hint = control->sizeHint();
            x += spacing;
            put(control, QRect(QPoint(x, contents.top() + (line - hint.height()) / 2), hint));
            x += hint.width();
        }
        return line;
    }

    // The icon and the question, wrapped, then the controls below.
    int y = contents.top();
    if (icon || question) {
        const int width = qMax(0, contents.width() - lead);
        const int height = qMax(iconSize.height(), question ? questionHeight(question, width) : 0);
        if (icon) {
            put(icon,
                QRect(QPoint(contents.left(), y + (height - iconSize.height()) / 2), iconSize));
        }
        if (question)
            put(question, QRect(contents.left() + lead, y, width, height));
        y += height + spacing;
    }
    // Lines of controls filled from the end: the last controls, the answers
    // themselves, stay together, and what does not fit goes on a line above.
    QVector<int> starts;
    for (int end = controls.size(); end > 0;) {
        int start = end - 1;
        int width = controls.at(start)->sizeHint().width();
        while (start > 0) {
            const int wider = width + spacing + controls.at(start - 1)->sizeHint().width();
            if (wider > contents.width())
                break;
            width = wider;
            --start;
        }
        starts.prepend(start);
        end = start;
    }
    for (int i = 0; i < starts.size(); ++i) {
        const int start = starts.at(i);
        const int end = i + 1 < starts.size() ? starts.at(i + 1) : controls.size();
        int width = -spacing;
        int height = 0;
        for (int c = start; c < end; ++c) {
            // A control wider than the bar gets the bar's width.
            width += spacing + qMin(controls.at(c)->sizeHint().width(), contents.width());
            height = qMax(height, controls.at(c)->sizeHint().height());
        }
        int x = contents.right() + 1 - width;
        for (int c = start; c < end; ++c) {
            const QSize hint = controls.at(c)->sizeHint();
            const int controlWidth = qMin(hint.width(), contents.width());
            put(controls.at(c),
                QRect(x, y + (height - hint.height()) / 2, controlWidth, hint.height()));
            x += controlWidth + spacing;
        }
        y += height + spacing;
    }
    return qMax(line, y - spacing - contents.top());
}

} // namespace Kv
