/*
 * Measures and paints plugin rows from the item's data: the name in DisplayRole, the version in
 * UserRole, the summary and description in the two roles after it. sizeHint() works out the
 * padding and row height once and keeps them, and paint() lays everything out from that padding,
 * so a size has to be asked for before the first paint. Both use titleFont(), which keeps the
 * measured title height equal to the drawn one.
 */
#include "plugins/pluginlistdelegate.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>

namespace Kv {

namespace {

QFont titleFont(const QFont &font)
{
    QFont title = font;
    title.setWeight(QFont::Bold);
    title.setPointSize(title.pointSize() + 1);
    return title;
}

} // namespace

PluginListDelegate::PluginListDelegate(QListWidget *parent)
    : QStyledItemDelegate(parent)
{
}

QSize PluginListDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Zero means not measured yet. The font and style of the first row asked about set the height
    // for all rows.
    if (m_rowHeight == 0) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        // At least 5 pixels: a focus margin of 2 gives 3 and is raised to 5, one of 6 gives 7.
        m_padding = qMax(style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr) + 1, 5);
        const QFontMetrics titleMetrics(titleFont(opt.font));
        // One title line, two text lines with their leading, and padding above and below. With a
        // title of 18, text of 15, leading of 1 and padding of 5 this is 18 + 2 * 21 = 60.
        m_rowHeight = titleMetrics.height()
            + 2 * (m_padding + opt.fontMetrics.leading() + opt.fontMetrics.height());
    }
    return QSize(200, m_rowHeight);
}

void PluginListDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int p = m_padding;
    const int top = opt.rect.top();
    const int bottom = opt.rect.bottom();
    const int right = opt.rect.right();
    const QFontMetrics &fm = opt.fontMetrics;
    const QFont title = titleFont(opt.font);
    const QFontMetrics tm(title);

    // The rectangles below are counted from the left edge; a right-to-left painter would mirror
    // the left-aligned text inside them.
    painter->setLayoutDirection(Qt::LeftToRight);

    const QPalette::ColorRole textRole
        = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    // Disabled wins over active, and a row that is neither keeps the inactive colours.
    QPalette::ColorGroup group = QPalette::Inactive;
    if (!(opt.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (opt.state & QStyle::State_Active)
        group = QPalette::Normal;
    QPalette palette = opt.palette;
    // drawItemText() takes the text colour from the palette's current group, so this has to be set
    // before any text is drawn.
    palette.setCurrentColorGroup(group);

    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // Check box.
    const int centre = top + (bottom + 1 - top) / 2;
    QStyleOptionViewItem check(opt);
    // Both bits are cleared first so that exactly one is set afterwards; a partially checked item
    // is drawn as unchecked.
    check.state = check.state & ~(QStyle::State_On | QStyle::State_Off);
    check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                         : QStyle::State_Off;
    const QRect checkRect
        = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, widget);
    // The style gives the size alone. The position is fixed here, and 9 pixels above the centre
    // puts an 18-pixel box in the middle.
    check.rect = QRect(QPoint(p, centre - 9), checkRect.size());
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    const int checkRight = check.rect.right();

    // Icon.
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    painter->drawPixmap(
        QRect(p + checkRight, centre - 16, 32, 32), icon.pixmap(32, 32, QIcon::Normal, QIcon::Off));

    // With padding 5 and an 18-pixel box, checkRight is 22, the icon covers 27 to 58 and the text
    // starts at 65.
    const int left = checkRight + 2 * p + 33;

    // Name, then the version beside it.
    const QString name = index.data(Qt::DisplayRole).toString();
    const QRect nameRect(
        QPoint(left, top + p), QPoint(right - 2 * p - 1, top + p + tm.height() - 1));
    painter->setFont(title);
    style->drawItemText(painter, nameRect, Qt::AlignLeft, palette, true, name, textRole);

    // Measured in the bold title font, as the name is drawn; the version follows one padding
    // further on.
    const int nameWidth = tm.horizontalAdvance(name);
    QFont versionFont = title;
    versionFont.setWeight(QFont::Normal);
    painter->setFont(versionFont);
    const QRect versionRect(
        left + nameWidth + p, nameRect.top(), right - 3 * p - nameWidth, tm.height());
    style->drawItemText(painter, versionRect, Qt::AlignLeft, palette, true,
        index.data(Qt::UserRole).toString(), textRole);

    // Summary and description, one elided line each.
    painter->setFont(opt.font);
    const QRect infoRect(left, nameRect.bottom() + fm.leading(), nameRect.width(), fm.height());
    // TextSingleLine turns line breaks into spaces, so a summary of several lines stays within its
    // row.
    style->drawItemText(painter, infoRect, Qt::TextSingleLine | Qt::AlignLeft, palette, true,
        fm.elidedText(index.data(Qt::UserRole + 1).toString(), Qt::ElideRight, infoRect.width()),
        textRole);
    const QRect descriptionRect(
        left, infoRect.bottom() + fm.leading(), nameRect.width(), fm.height());
    style->drawItemText(painter, descriptionRect, Qt::TextSingleLine | Qt::AlignLeft, palette, true,
        fm.elidedText(
            index.data(Qt::UserRole + 2).toString(), Qt::ElideRight, descriptionRect.width()),
        textRole);
}

} // namespace Kv
