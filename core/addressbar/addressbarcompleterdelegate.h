#pragma once

#include "kelvracore_export.h"

#include <QStyledItemDelegate>

class QTextLayout;

namespace Kv {

// Paints one row of the completion list: icon, title, and the address or a
// hint ("Visit", a search hint, or "Switch to tab" for a page open in a
// tab), with the typed words highlighted. Colours follow the lightness of
// the list's window colour.
class KELVRA_CORE_EXPORT AddressBarCompleterDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit AddressBarCompleterDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setShowSwitchToTab(bool enable);
    void setOriginalText(const QString &text);

    bool isUrlOrDomain(const QString &text) const;

    // Draws one line of text with the words of searchText highlighted;
    // returns the width drawn.
    int viewItemDrawText(QPainter *painter, const QStyleOptionViewItem *option, const QRect &rect,
        const QString &text, const QColor &color, const QString &searchText = QString()) const;
    QSizeF viewItemTextLayout(QTextLayout &layout, int lineWidth) const;

    // The ranges (start, end) of text to highlight for the words of
    // searchText, found case-insensitively and merged where they touch or
    // overlap, in ascending order.
    static QVector<QPair<int, int>> highlightRanges(const QString &text, const QString &searchText);

private:
    mutable int m_rowHeight = 0;
    mutable int m_padding = 0;
    bool m_drawSwitchToTab = true;
    QString m_originalText;
};

} // namespace Kv
