#include "web/questionlabel.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextOption>
#include <QtMath>

namespace Kv {

QuestionLabel::QuestionLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    m_document.setUndoRedoEnabled(false);
    m_document.setDocumentMargin(0);
}

QTextDocument &QuestionLabel::document(int width) const
{
    // Filled again only when what it shows changed: the layouts ask for
    // sizes many times while a bar settles.
    if (!m_filled || m_text != text() || m_font != font() || m_alignment != alignment()
        || m_direction != layoutDirection()) {
        m_text = text();
        m_font = font();
        m_alignment = alignment();
        m_direction = layoutDirection();
        m_filled = true;
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
        option.setTextDirection(m_direction);
        m_document.setDefaultTextOption(option);
        m_document.setDefaultFont(m_font);
        const bool rich = textFormat() == Qt::RichText
            || (textFormat() == Qt::AutoText && Qt::mightBeRichText(m_text));
        if (rich)
            m_document.setHtml(m_text);
        else
            m_document.setPlainText(m_text);
        m_narrowest = -1;
    }
    if (m_document.textWidth() != width)
        m_document.setTextWidth(width);
    return m_document;
}

QSize QuestionLabel::margins() const
{
    const QMargins contents = contentsMargins();
    return QSize(contents.left() + contents.right() + 2 * margin(),
        contents.top() + contents.bottom() + 2 * margin());
}

QSize QuestionLabel::sizeHint() const
{
    // All of it on one line.
    const QSizeF size = document(-1).size();
    return QSize(qCeil(size.width()), qCeil(size.height())) + margins();
}

QSize QuestionLabel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return QSize(narrowest() + margins().width(), hint.height());
}

int QuestionLabel::narrowest() const
{
    document(-1);
    if (m_narrowest < 0) {
        // The toolkit breaks a word anywhere only where the line holds each
        // of its characters: the least width is where the text stops running
        // out of its lines. Sought once for each text, in halves, between a
        // pixel and all of it on one line.
        auto fits = [this](int width) { return qCeil(document(width).idealWidth()) <= width; };
        int low = 1;
        int high = qMax(1, qCeil(document(-1).idealWidth()));
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (fits(middle))
                high = middle;
            else
                low = middle + 1;
        }
        m_narrowest = high;
    }
    return m_narrowest;
}

int QuestionLabel::heightForWidth(int width) const
{
    const QSize around = margins();
    return qCeil(document(qMax(0, width - around.width())).size().height()) + around.height();
}

void QuestionLabel::paintEvent(QPaintEvent *event)
{
    // The frame, as a QLabel draws it; the text is drawn here.
    QFrame::paintEvent(event);
    const QRect contents = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextDocument &text = document(contents.width());
    const int height = qCeil(text.size().height());
    int top = contents.top();
    if (alignment() & Qt::AlignBottom)
        top += contents.height() - height;
    else if (!(alignment() & Qt::AlignTop))
        top += qMax(0, (contents.height() - height) / 2);

    QPainter painter(this);
    painter.setClipRect(contents);
    painter.translate(contents.left(), top);
    QAbstractTextDocumentLayout::PaintContext context;
    // The colour the style or the theme gives a label's text.
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    text.documentLayout()->draw(&painter, context);
}

} // namespace Kv
