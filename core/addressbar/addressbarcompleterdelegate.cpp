/*
 * Draws a row of the completion list: an icon, a title, an address or hint after it, and a star at
 * the right edge for a bookmark. paint() works from left to right, and the width that
 * viewItemDrawText() returns for the title decides where the address begins. The text given to
 * setOriginalText() becomes the title of the visit row and decides whether that row looks like a
 * visit or a search. highlightRanges() finds the searched words, and viewItemDrawText() turns them
 * into bold, underlined stretches. Row height and padding are worked out once in sizeHint() and
 * shared with paint().
 */
#include "addressbar/addressbarcompleterdelegate.h"

#include "addressbar/addressbarcompletermodel.h"
#include "app/application.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>

namespace Kv {

AddressBarCompleterDelegate::AddressBarCompleterDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QSize AddressBarCompleterDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Zero means not worked out yet. The first row asked about fixes height and padding for this
    // delegate's lifetime, so a later change of font or style does not alter them.
    if (m_rowHeight == 0) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        m_padding = qMax(style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1, 3);
        QFont titleFont = opt.font;
        titleFont.setPointSize(titleFont.pointSize() + 1);
        // Room for the taller of title and 16 pixel icon, plus four paddings. With padding 3, a
        // title 20 pixels high gives 32, and one of 14 gives 28.
        m_rowHeight = qMax(QFontMetrics(titleFont).height(), 16) + 4 * m_padding;
    }
    return QSize(200, m_rowHeight);
}

void AddressBarCompleterDelegate::setShowSwitchToTab(bool enable)
{
    // No repaint is asked for here; the rows change when they are next painted.
    m_drawSwitchToTab = enable;
}

void AddressBarCompleterDelegate::setOriginalText(const QString &text)
{
    // Rows already on screen keep the old text until they are painted again.
    m_originalText = text;
}

bool AddressBarCompleterDelegate::isUrlOrDomain(const QString &text) const
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.scheme().isEmpty() && (!url.host().isEmpty() || !url.path().isEmpty()))
        return true;
    // Without a scheme, a dot and no space are enough: "kde.org" counts as an address, "version
    // 3.5 notes" as a search.
    if (text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(' ')))
        return true;
    return text == QLatin1String("localhost");
}

void AddressBarCompleterDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);

    const QWidget *widget = opt.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();

    // Readable on dark and light themes alike.
    const QColor window = option.palette.color(QPalette::Current, QPalette::Window);
    // Weighted brightness of the background, turned round so that white gives 0 and black gives 1.
    // A grey of 128 gives about 0.498 and counts as light, 127 gives about 0.502 and counts as
    // dark.
    const double darkness
        = 1 - (0.299 * window.red() + 0.587 * window.green() + 0.115 * window.blue()) / 255;
    const bool dark = darkness >= 0.5;
    const QColor textColor = dark ? QColor(250, 250, 250) : QColor(10, 10, 10);
    const QColor secondaryColor = dark ? QColor(200, 200, 200) : QColor(55, 55, 55);
    const QColor linkColor = dark ? QColor(0, 157, 255) : QColor(0, 57, 255);

    const bool selected = opt.state & QStyle::State_Selected;
    // Many styles draw the selection paler in an inactive window; the list should look active
    // while the keys stay with the bar.
    opt.state |= QStyle::State_Active;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool isVisit = index.data(AddressBarCompleterModel::VisitSearchItemRole).toBool();
    const bool isSuggestion = index.data(AddressBarCompleterModel::SearchSuggestionRole).toBool();
    // Judged from the typed text, not from this row, and used below for the visit row alone.
    const bool addressLike = isUrlOrDomain(m_originalText.trimmed());

    // Keeps the row height and gap in step with the size hint.
    sizeHint(option, index);
    const int padding = m_padding;
    const QRect rect = opt.rect;
    const int center = rect.top() + rect.height() / 2;

    QPixmap pixmap = opt.icon.pixmap(16, 16, selected ? QIcon::Selected : QIcon::Normal);
    // Rows that start a search get the search icon in place of their own.
    if ((isVisit && !addressLike) || isSuggestion) {
        pixmap = Application::getAppIcon(QStringLiteral("search"), QStringLiteral("other"))
                     .pixmap(16, 16);
    }
    painter->drawPixmap(2 * padding, center - 8, 16, 16, pixmap);

    const int rightEdge = rect.right() - padding;
    int bookmarkWidth = 0;
    if (index.data(AddressBarCompleterModel::IsBookmarkRole).toBool()) {
        const QPixmap star
            = Application::getAppIcon(QStringLiteral("bookmarks"), QStringLiteral("other"))
                  .pixmap(16, 16);
        painter->drawPixmap(rightEdge - 16, center - 8, 16, 16, star);
        // Taken off the address rectangle below, so that long addresses end before the star.
        bookmarkWidth = 16;
    }

    QFont titleFont = opt.font;
    titleFont.setPointSize(titleFont.pointSize() + 1);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics listMetrics(opt.font);

    QString searchText = index.data(AddressBarCompleterModel::SearchStringRole).toString();
    // With padding 3 the icon covers 6 to 21 and the title starts at 29. The title may use up to
    // 60 percent of the row, 480 pixels of 800.
    const int leftTitle = 4 * padding + 17;
    const QRect titleRect(leftTitle, center - titleMetrics.height() / 2, int(rect.width() * 0.6),
        titleMetrics.height());
    QString title = index.data(AddressBarCompleterModel::TitleRole).toString();
    // The visit row shows the text as typed now. When the search words are that same text,
    // highlighting is dropped, since it would mark the whole title.
    if (isVisit) {
        title = m_originalText.trimmed();
        if (searchText == title)
            searchText.clear();
    }
    // Must be set before the call below, which measures and draws with the painter's font and not
    // with the option's.
    painter->setFont(titleFont);
    const int titleWidth = viewItemDrawText(
        painter, &opt, titleRect, title, selected ? secondaryColor : textColor, searchText);

    int x = leftTitle + titleWidth + 2 * padding;
    // An upper estimate of the characters that fit, counted in narrow letters: 500 pixels left and
    // an "i" of 4 give 125. The lower limit of 0 matters because left() returns the whole string
    // for a negative count, and the 1 prevents a division by zero.
    const int budget
        = qMax(0, (rect.width() - x) / qMax(1, listMetrics.horizontalAdvance(QLatin1Char('i'))));

    // Cut before any text layout: data addresses can be very long.
    const QByteArray addressBytes = index.data(Qt::DisplayRole).toString().toUtf8();
    QString address;
    // These addresses stay percent-encoded and are cut as bytes. Others are decoded before the
    // cut, so that %C3%A9 counts as the one character it stands for.
    if (addressBytes.startsWith("data") || addressBytes.startsWith("javascript"))
        address = QString::fromLatin1(addressBytes.left(budget));
    else
        address = QString::fromUtf8(QByteArray::fromPercentEncoding(addressBytes)).left(budget);

    // These rows show a hint instead of an address. The search hint appears only on the selected
    // row or under the mouse; otherwise the text is empty and the separator below is left out too.
    if (isVisit || isSuggestion) {
        if (isVisit && !isSuggestion && addressLike)
            address = tr("Visit");
        else if (selected || (opt.state & QStyle::State_MouseOver))
            address = tr("Search with your search engine");
        else
            address.clear();
    }

    if (!address.isEmpty()) {
        const QString separator = QStringLiteral("-");
        const QRect separatorRect(x, center - titleMetrics.height() / 2,
            titleMetrics.horizontalAdvance(separator), titleMetrics.height());
        style->drawItemText(painter, separatorRect, Qt::AlignCenter, opt.palette, true, separator,
            selected ? QPalette::HighlightedText : QPalette::Text);
        // The address starts after the separator, or in its place when there is none.
        x += titleMetrics.horizontalAdvance(separator) + 2 * padding;
    }

    // A QRect made from two points includes both, hence the 1 taken off the bottom: with center 50
    // and height 18 it runs from 41 to 58, which is 18 pixels.
    const QRect addressRect(QPoint(x, center - listMetrics.height() / 2),
        QPoint(rightEdge - 1 - bookmarkWidth - padding,
            center - listMetrics.height() / 2 + listMetrics.height() - 1));
    painter->setFont(opt.font);

    const QColor addressColor = selected ? secondaryColor : linkColor;
    // A missing value has to become -1, as toInt() would make it 0, the number of the first tab.
    const int tabIndex = index.data(AddressBarCompleterModel::OpenTabIndexRole).isValid()
        ? index.data(AddressBarCompleterModel::OpenTabIndexRole).toInt()
        : -1;
    if (tabIndex == -1 || !m_drawSwitchToTab) {
        // Hints are drawn without highlighting, because the searched words are not what they show.
        viewItemDrawText(painter, &opt, addressRect, address, addressColor,
            isVisit || isSuggestion ? QString() : searchText);
    } else {
        const QPixmap tabPixmap
            = Application::getAppIcon(QStringLiteral("new-tab"), QStringLiteral("other"))
                  .pixmap(16, addressRect.height());
        painter->drawPixmap(
            addressRect.left(), addressRect.top(), 16, addressRect.height(), tabPixmap);
        // The text moves right past the tab icon and a gap, by 22 pixels with padding 3.
        viewItemDrawText(painter, &opt, addressRect.adjusted(16 + 2 * padding, 0, 0, 0),
            tr("Switch to tab"), addressColor);
    }

    // A thin separator between rows.
    if (!selected) {
        // Drawn on the last pixel row inside the row's own area. The selected row goes without, so
        // the line does not cut into its background.
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
            opt.palette.color(QPalette::AlternateBase));
    }
}

// Returns where the words occur as pairs of start and end, the end not included, sorted and
// without overlap. No words or no match give an empty list.
QVector<QPair<int, int>> AddressBarCompleterDelegate::highlightRanges(
    const QString &text, const QString &searchText)
{
    // Empty parts from double spaces must go, since an empty word matches at every position.
    QStringList words = searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Longer words go first, so that a shorter one inside a range already found is skipped: for
    // "kd kde" in "KDE", "kde" gives 0 to 3 and "kd" adds nothing.
    std::stable_sort(words.begin(), words.end(),
        [](const QString &a, const QString &b) { return a.size() > b.size(); });

    QVector<QPair<int, int>> found;
    for (const QString &word : qAsConst(words)) {
        int start = text.indexOf(word, 0, Qt::CaseInsensitive);
        while (start != -1) {
            const int end = start + word.size();
            const bool inside
                = std::any_of(found.cbegin(), found.cend(), [start, end](const QPair<int, int> &r) {
                      return start >= r.first && end <= r.second;
                  });
            if (!inside)
                found.append({ start, end });
            // Goes on one character further, not after the match, so that a word overlapping
            // itself is found: "aa" in "aaa" gives 0 to 2 and 1 to 3, merged below into 0 to 3.
            start = text.indexOf(word, start + 1, Qt::CaseInsensitive);
        }
    }

    // Words can overlap ("ab" and "bc" in "abc"): merge them into one range
    // instead of pairing up offsets of different words.
    std::sort(found.begin(), found.end());
    QVector<QPair<int, int>> merged;
    for (const QPair<int, int> &range : qAsConst(found)) {
        // Ranges that only touch are joined as well: 0 to 2 and 2 to 4 become 0 to 4.
        if (!merged.isEmpty() && range.first <= merged.last().second)
            merged.last().second = qMax(merged.last().second, range.second);
        else
            merged.append(range);
    }
    return merged;
}

// Draws the text on one line, shortened to fit the rectangle, and returns the width used, at most
// that of the rectangle. Empty text draws nothing and returns 0. The caller sets the painter's
// font first.
int AddressBarCompleterDelegate::viewItemDrawText(QPainter *painter,
    const QStyleOptionViewItem *option, const QRect &rect, const QString &text, const QColor &color,
    const QString &searchText) const
{
    if (text.isEmpty())
        return 0;

    const QFontMetrics metrics(painter->font());
    const QString elided = metrics.elidedText(text, option->textElideMode, rect.width());

    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    textOption.setAlignment(QStyle::visualAlignment(option->direction, option->displayAlignment));
    QTextLayout layout;
    layout.setFont(painter->font());
    layout.setText(elided);
    layout.setTextOption(textOption);

    if (!searchText.isEmpty()) {
        // Searched in the shortened text, because the offsets must fit the string the layout
        // holds.
        const QVector<QPair<int, int>> ranges = highlightRanges(elided, searchText);
        if (!ranges.isEmpty()) {
            QVector<QTextLayout::FormatRange> formats;
            // The rest of the text is paler than the matches. Black stays black when made lighter
            // by a factor, so grey takes its place.
            QColor dimmed = color.lighter(130);
            if (dimmed == color)
                dimmed = QColor(Qt::gray).darker(180);
            // The base format covers the whole text and comes first; the formats added after it
            // are merged over it where they overlap.
            QTextLayout::FormatRange base;
            base.start = 0;
            base.length = elided.size();
            base.format.setForeground(dimmed);
            formats.append(base);
            for (const QPair<int, int> &range : ranges) {
                QTextLayout::FormatRange highlight;
                highlight.start = range.first;
                highlight.length = range.second - range.first;
                highlight.format.setFontWeight(QFont::Bold);
                highlight.format.setFontUnderline(true);
                highlight.format.setForeground(color);
                formats.append(highlight);
            }
            layout.setFormats(formats);
        }
    }

    viewItemTextLayout(layout, rect.width());
    if (layout.lineCount() == 0)
        return 0;
    // The text was shortened by the metrics of the plain font, but bold matches can be wider. If
    // 200 pixels are available and the line takes 208, the full text is shortened again, to 192.
    const int overflow = int(layout.lineAt(0).naturalTextWidth()) - rect.width();
    if (overflow > 0) {
        layout.setText(metrics.elidedText(text, option->textElideMode, rect.width() - overflow));
        // New text needs a new layout before its line can be read.
        viewItemTextLayout(layout, rect.width());
        if (layout.lineCount() == 0)
            return 0;
    }

    painter->setPen(color);
    const QTextLine line = layout.lineAt(0);
    // The size is at least as wide as the rectangle, so this mainly places the line vertically;
    // the text option aligns it within its width.
    const QRect aligned = QStyle::alignedRect(option->direction, option->displayAlignment,
        QSize(qMax(int(line.width()), rect.width()), int(line.height())), rect);
    layout.draw(painter, aligned.topLeft());

    // paint() puts the separator and address after this width, so it is the text's own and not the
    // rectangle's: a title of 130 pixels in 480 returns 130.
    return int(qMin(line.naturalTextWidth(), qreal(rect.width())));
}

QSizeF AddressBarCompleterDelegate::viewItemTextLayout(QTextLayout &layout, int lineWidth) const
{
    // One line is created and no more, so nothing runs on into a second. beginLayout() needs its
    // endLayout() on the early return too.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return QSizeF(0, 0);
    }
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return QSizeF(qMax(qreal(0), line.naturalTextWidth()), line.height());
}

} // namespace Kv
