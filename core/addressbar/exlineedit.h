#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QLineEdit;
class QStyleOptionFrame;

namespace Kv {

class ClearButton;

// A widget that looks and behaves like one line edit but is made of three:
// a left widget (a search button, say), a frameless inner edit that does the
// editing, and a clear button at the right end. The outer widget holds the
// focus and hands keys, focus and input-method events to the inner edit.
class KELVRA_CORE_EXPORT ExLineEdit : public QWidget
{
    Q_OBJECT

public:
    explicit ExLineEdit(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_lineEdit; }
    ClearButton *clearButton() const { return m_clearButton; }

    // The widget must be a child of this one; set it before the first resize.
    void setLeftWidget(QWidget *widget);
    QWidget *leftWidget() const { return m_leftWidget; }

    void initStyleOption(QStyleOptionFrame *option) const;
    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery property) const override;

    // Lays out the left widget, the inner edit and the clear button.
    virtual void updateGeometries();

protected:

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_leftWidget = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    ClearButton *m_clearButton = nullptr;
};

} // namespace Kv
