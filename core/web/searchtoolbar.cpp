/*
 * Runs find-in-page for a web view from a small bar of controls. Typing, Return, the arrow buttons
 * and the shortcuts all lead to findNext or findPrevious, which rebuild the shared find flags and
 * then pass the field's text to searchText. The engine answers later through a callback, and
 * showResult turns that answer into the message and the field's look. Closing ends the find, gives
 * focus back to the view and schedules the bar's deletion.
 */
#include "web/searchtoolbar.h"

#include "app/application.h"
#include "web/focusselectlineedit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QStyle>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace Kv {

SearchToolBar::SearchToolBar(QWebEngineView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    // The close() slot here hides QWidget::close() and does not call it; this attribute covers a
    // bar closed through the base class.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("search-toolbar"));
    // A view going lets its page go, and the page answers the searches it
    // still owes then: the view is not to be asked for its page any more
    // (it would make a new one while being torn down). A widget says it
    // goes before its children go.
    if (view)
        connect(view, &QObject::destroyed, this, [this] { m_view = nullptr; });
    // Must come before the connections below, which need the widgets it creates.
    setupUI();

    connect(m_closeButton, &QPushButton::clicked, this, &SearchToolBar::close);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SearchToolBar::findNext);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &SearchToolBar::findNext);
    connect(m_next, &QPushButton::clicked, this, &SearchToolBar::findNext);
    connect(m_previous, &QPushButton::clicked, this, &SearchToolBar::findPrevious);
    connect(m_caseSensitive, &QPushButton::clicked, this, &SearchToolBar::caseSensitivityChanged);

    // Window context lets F3 and Shift+F3 work while the focus is outside the bar but in the same
    // window.
    auto *findNextAction = new QShortcut(QKeySequence(QStringLiteral("F3")), this);
    findNextAction->setContext(Qt::WindowShortcut);
    connect(findNextAction, &QShortcut::activated, this, &SearchToolBar::findNext);
    auto *findPreviousAction = new QShortcut(QKeySequence(QStringLiteral("Shift+F3")), this);
    findPreviousAction->setContext(Qt::WindowShortcut);
    connect(findPreviousAction, &QShortcut::activated, this, &SearchToolBar::findPrevious);

    // Key events a child widget ignores go on to its parent, so the filter also sees Escape typed
    // in the bar's own field.
    if (parent)
        parent->installEventFilter(this);
}

void SearchToolBar::setupUI()
{
    resize(855, 40);
    m_layout = new QHBoxLayout(this);
    const int left = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int right = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    m_layout->setContentsMargins(left, 4, right, 4);

    m_closeButton = new QPushButton(this);
    m_closeButton->setFlat(true);
    m_closeButton->setIcon(Application::getAppIcon(
        QStringLiteral("close"), QStringLiteral("other"), QStringLiteral(".png")));
    m_closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_label = new QLabel(tr("Search:"), this);

    m_lineEdit = new FocusSelectLineEdit(this);
    m_lineEdit->setMinimumWidth(100);
    m_lineEdit->setMaximumWidth(200);
    m_lineEdit->setPlaceholderText(tr("Search..."));

    m_previous = new QPushButton(this);
    m_previous->setFlat(true);
    m_previous->setIcon(Application::getAppIcon(
        QStringLiteral("arrow-up"), QStringLiteral("other"), QStringLiteral(".png")));
    m_previous->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_previous->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+G")));

    m_next = new QPushButton(this);
    m_next->setFlat(true);
    m_next->setIcon(Application::getAppIcon(
        QStringLiteral("arrow-down"), QStringLiteral("other"), QStringLiteral(".png")));
    m_next->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_next->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));

    m_caseSensitive = new QPushButton(tr("&Match Case"), this);
    m_caseSensitive->setCheckable(true);
    m_caseSensitive->setChecked(false);

    m_results = new QLabel(this);
    // Takes the spare width, so the controls stay together at the start of the bar.
    m_spacer = new QSpacerItem(5, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_layout->addWidget(m_closeButton);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_lineEdit);
    m_layout->addWidget(m_previous);
    m_layout->addWidget(m_next);
    m_layout->addWidget(m_caseSensitive);
    m_layout->addWidget(m_results);
    m_layout->addItem(m_spacer);
}

void SearchToolBar::focusSearchLine()
{
    m_lineEdit->setFocus();
}

void SearchToolBar::showMinimalInPopupWindow()
{
    // Hidden, not removed: updateFindFlags still reads the button and showResult still writes to
    // the label.
    m_caseSensitive->hide();
    m_results->hide();
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(2, 6, 2, 6);
    setMinimumWidth(260);
}

void SearchToolBar::findNext()
{
    // Drops a FindBackward left by an earlier findPrevious.
    m_findFlags = {};
    updateFindFlags();
    searchText(m_lineEdit->text());
}

void SearchToolBar::findPrevious()
{
    // The assignment also wipes the case flag, so updateFindFlags has to follow it.
    m_findFlags = QWebEnginePage::FindBackward;
    updateFindFlags();
    searchText(m_lineEdit->text());
}

void SearchToolBar::updateFindFlags()
{
    // Touches the case bit alone and leaves the direction as the caller set it.
    m_findFlags.setFlag(QWebEnginePage::FindCaseSensitively, m_caseSensitive->isChecked());
}

void SearchToolBar::caseSensitivityChanged()
{
    // The direction survives: after Shift+F3, toggling the case button searches backward again,
    // with FindBackward still set.
    updateFindFlags();
    // An empty search ends the engine's current find before the new one.
    searchText(QString());
    searchText(m_lineEdit->text());
}

void SearchToolBar::searchText(const QString &text)
{
    if (!m_view)
        return;
    // The answer can come after the bar is deleted; the guard is null by then and the answer is
    // dropped.
    QPointer<SearchToolBar> guard(this);
    m_view->findText(text, m_findFlags, [guard](bool found) {
        if (guard)
            guard->showResult(found);
    });
}

void SearchToolBar::showResult(bool found)
{
    // The field may have changed since the search started: what counts is
    // its text now.
    const QString text = m_lineEdit->text();
    if (found || text.isEmpty())
        m_results->clear();
    else
        m_results->setText(tr("No results found."));

    // With "abc" typed and no match this is true; with an empty field it is false whatever the
    // engine answered.
    m_lineEdit->setProperty("notfound", !text.isEmpty() && !found);
    // Style sheet rules that select on a property are not evaluated again when it changes, so the
    // style is applied afresh.
    m_lineEdit->style()->unpolish(m_lineEdit);
    m_lineEdit->style()->polish(m_lineEdit);

    if (m_view && m_view->page())
        m_view->page()->runJavaScript(
            QStringLiteral("window.getSelection().empty();"), QWebEngineScript::MainWorld);
}

void SearchToolBar::close()
{
    hide();
    searchText(QString());
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
    // Deletion waits for the event loop, because the close button's signal or the event filter may
    // still be running on this object.
    deleteLater();
}

bool SearchToolBar::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    const bool escape = (event->type() == QEvent::KeyPress
                            || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    // Accepting the override makes Qt deliver Escape as an ordinary key press instead of firing a
    // shortcut; that press then comes through here and closes the bar.
    if (!escape)
        return false;
    // While the bar is open Escape closes it, ahead of the tab space's Stop
    // shortcut on the same key.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else
        close();
    return false;
}

} // namespace Kv
