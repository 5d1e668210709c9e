#pragma once

#include "kelvracore_export.h"

#include <QLabel>
#include <QPoint>

namespace Kv {

// A label for texts that may not fit their place (file names, addresses):
// it shows the text elided in the middle to its current width, but copying
// or dragging the whole shown text gives the full text. Plugins use it too.
class KELVRA_CORE_EXPORT EllipseLabel : public QLabel
{
    Q_OBJECT

public:
    explicit EllipseLabel(QWidget *parent = nullptr);
    explicit EllipseLabel(const QString &text);

    // Hides QLabel::setText on purpose: the label's own "text" property
    // still sets the shown text directly, without keeping it.
    void setText(const QString &text);
    QString originalText() const { return m_originalText; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private Q_SLOTS:
    void copy();

private:
    void elide();
    bool wholeTextSelected() const;

    QString m_originalText;
    QPoint m_dragStart;
};

} // namespace Kv
