#pragma once

#include "addressbar/exlineedit.h"

class QMenu;

namespace Kv {

class SearchButton;

// A search field: a composite line edit with a search button (and its
// optional menu) on the left and a grey hint while it is empty and unfocused.
class KELVRA_CORE_EXPORT SearchLineEdit : public ExLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString inactiveText READ inactiveText WRITE setInactiveText)

public:
    explicit SearchLineEdit(QWidget *parent = nullptr);

    QString inactiveText() const { return m_inactiveText; }
    void setInactiveText(const QString &text);

    // Makes an empty menu on first use.
    QMenu *menu() const;
    // The previous menu is deleted.
    void setMenu(QMenu *menu);

    SearchButton *searchButton() const { return m_searchButton; }

    void updateGeometries() override;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateButtonSize() const;

    SearchButton *m_searchButton = nullptr;
    QString m_inactiveText;
};

} // namespace Kv
