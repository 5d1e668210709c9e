/*
 * Joins a search button and a painted hint to the composite line edit. The button's size follows
 * the field's height and whether it has a menu, so it is recomputed on resizing, on geometry
 * updates and when the menu changes. The hint is drawn over the finished base painting and never
 * enters the edit's text.
 */
#include "addressbar/searchlineedit.h"

#include "addressbar/searchbutton.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace Kv {

SearchLineEdit::SearchLineEdit(QWidget *parent)
    : ExLineEdit(parent)
    , m_searchButton(new SearchButton(this))
    , m_inactiveText(tr("Search"))
{
    setObjectName(QStringLiteral("search-lineedit"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &SearchLineEdit::textChanged);
    setLeftWidget(m_searchButton);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

void SearchLineEdit::setInactiveText(const QString &text)
{
    m_inactiveText = text;
    update();
}

QMenu *SearchLineEdit::menu() const
{
    if (!m_searchButton->menu()) {
        m_searchButton->setMenu(new QMenu(m_searchButton));
        // A new menu changes the button's width; a hidden field gets it at a later resize or
        // geometry update.
        if (isVisible())
            updateButtonSize();
    }
    return m_searchButton->menu();
}

void SearchLineEdit::setMenu(QMenu *menu)
{
    // Deferred, so an old menu still handling an event can finish.
    if (QMenu *old = m_searchButton->menu())
        old->deleteLater();
    m_searchButton->setMenu(menu);
    updateGeometries();
}

void SearchLineEdit::updateButtonSize() const
{
    const int h = height();
    // Integer division comes first: a height of 24 gives a width of 16 without a menu, 25 with
    // one.
    m_searchButton->resize(m_searchButton->menu() ? h + 1 : (h / 5) * 4, h);
}

void SearchLineEdit::updateGeometries()
{
    updateButtonSize();
    ExLineEdit::updateGeometries();
}

void SearchLineEdit::resizeEvent(QResizeEvent *event)
{
    updateButtonSize();
    ExLineEdit::resizeEvent(event);
}

void SearchLineEdit::paintEvent(QPaintEvent *event)
{
    ExLineEdit::paintEvent(event);
    if (!lineEdit()->text().isEmpty() || hasFocus() || m_inactiveText.isEmpty())
        return;

    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const int margin = lineEdit()->x();
    const int fontHeight = fontMetrics().height();
    // Centred by hand: a font height of 15 in a rectangle 24 high starts 5 pixels down.
    const QRect textRect(r.x() + margin, r.y() + (r.height() - fontHeight + 1) / 2,
        r.width() - 2 * margin, fontHeight);

    QPainter painter(this);
    painter.setPen(palette().brush(QPalette::Disabled, QPalette::Text).color());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_inactiveText);
}

} // namespace Kv
