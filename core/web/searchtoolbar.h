#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QWebEngineView;

namespace Kv {

class FocusSelectLineEdit;

// The find-in-page bar of a tab. It searches as the user types, steps through
// the matches both ways with or without matching case, says when nothing
// matches, and clears the page's find highlight and selection when it
// closes. The bar deletes itself when closed; its parent (the tab) must not be
// null, since Escape is taken from the parent's key presses.
class KELVRA_CORE_EXPORT SearchToolBar : public QWidget
{
    Q_OBJECT

public:
    SearchToolBar(QWebEngineView *view, QWidget *parent);

    void focusSearchLine();
    // A compact form for small popup windows.
    void showMinimalInPopupWindow();

    bool eventFilter(QObject *watched, QEvent *event) override;

    QPushButton *caseButton() const { return m_caseSensitive; }
    FocusSelectLineEdit *searchLine() const { return m_lineEdit; }
    QLabel *resultLabel() const { return m_results; }
    QWebEnginePage::FindFlags findFlags() const { return m_findFlags; }

public Q_SLOTS:
    void searchText(const QString &text);
    void updateFindFlags();
    void caseSensitivityChanged();
    void findNext();
    void findPrevious();
    void close();

private:
    void setupUI();
    void showResult(bool found);

    QHBoxLayout *m_layout = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_label = nullptr;
    FocusSelectLineEdit *m_lineEdit = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_caseSensitive = nullptr;
    QLabel *m_results = nullptr;
    QSpacerItem *m_spacer = nullptr;

    QPointer<QWebEngineView> m_view;
    QWebEnginePage::FindFlags m_findFlags;
};

} // namespace Kv
