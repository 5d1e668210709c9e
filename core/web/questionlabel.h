#pragma once

#include "kelvracore_export.h"

#include <QLabel>
#include <QTextDocument>

namespace Kv {

// The question of a question bar. Its lines break between words, and a word
// longer than the line (a host or a login name from the page, a long word of
// a translation) breaks wherever it must, so that no part of it runs out of
// the label at its right edge: the end of a host, the site's own name, is
// always in view. Otherwise it is a word-wrapped QLabel: set its text with
// setText(), style it as a QLabel.
class KELVRA_CORE_EXPORT QuestionLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QuestionLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The label's text laid out at a width of its contents; -1 for one line.
    QTextDocument &document(int width) const;
    // Room the label keeps around its text, both sides together.
    QSize margins() const;
    // The least width of the text's lines that holds each of its characters.
    int narrowest() const;

    mutable QTextDocument m_document;
    mutable QString m_text;
    mutable QFont m_font;
    mutable Qt::Alignment m_alignment;
    mutable Qt::LayoutDirection m_direction = Qt::LeftToRight;
    mutable bool m_filled = false;
    mutable int m_narrowest = -1;
};

} // namespace Kv
