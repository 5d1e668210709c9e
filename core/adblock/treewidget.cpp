/*
 * Shows a subscription's rules through a RulesModel and turns keys, menu choices and scrolling
 * into calls on that model. Rules are addressed by their position in the subscription, which
 * selectPosition translates into a model index. Rows are fetched in steps as the scroll bar nears
 * its end. When the subscription reports an update or an error, the tree is refreshed first and
 * its title row changed afterwards. A rule asked for before the model is filled is remembered by
 * its text and selected by a later refresh.
 */
#include "adblock/treewidget.h"

#include "adblock/rule.h"
#include "adblock/rulesmodel.h"
#include "adblock/subscription.h"
#include "utils/windowtitlewidth.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

namespace Kv::ADB {

TreeWidget::TreeWidget(Subscription *subscription, QWidget *parent)
    : QTreeView(parent)
    , m_model(new RulesModel(subscription, this))
{
    setObjectName(QStringLiteral("adblock-rules"));
    setModel(m_model);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHeaderHidden(true);
    setAlternatingRowColors(true);
    // Filters are written left to right, so the tree is not mirrored in a right-to-left language.
    setLayoutDirection(Qt::LeftToRight);
    // Every row is one line of text: the view need not measure them all.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    applyColors();

    connect(this, &QWidget::customContextMenuRequested, this, &TreeWidget::contextMenuRequested);
    if (subscription) {
        connect(subscription, &Subscription::subscriptionUpdated, this, &TreeWidget::subscriptionUpdated);
        connect(subscription, &Subscription::subscriptionError, this, &TreeWidget::subscriptionError);
    }
    // The view asks the model for more rows of the top level only; the
    // rules sit below the title, so scrolling near the end asks here.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TreeWidget::fetchNearEnd);
    // The range changes as rows arrive or the view is resized, often without the value moving.
    // Listening to it keeps the fetching going until the end is more than a page away.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TreeWidget::fetchNearEnd);
    // A reset makes the view forget which rows are open, so the title's state is noted before it
    // and restored after it. The view connected its own reset handling in setModel above, so it
    // has run by the time the title is expanded again. With a filter set the title opens in any
    // case, to show the matches.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_wasExpanded = isExpanded(m_model->titleIndex()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_wasExpanded || !m_model->filterText().isEmpty())
            expand(m_model->titleIndex());
    });
}

Subscription *TreeWidget::subscription() const
{
    return m_model->subscription();
}

void TreeWidget::refresh()
{
    m_model->refresh();
    showRule(nullptr);
}

void TreeWidget::setFilterText(const QString &text)
{
    m_model->setFilterText(text);
}

// Looks for the rule itself first, then for the remembered text. A null rule, as refresh passes
// it, asks only for the remembered one.
void TreeWidget::showRule(const Rule *rule)
{
    if (rule && !m_model->isFilled()) {
        // The text is kept rather than the pointer, since a reload can replace the rule objects
        // before the tree is filled.
        m_pendingRule = rule->filter();
        return;
    }

    Subscription *list = subscription();
    if (!list)
        return;
    const int count = list->ruleCount();
    if (rule) {
        for (int position = 0; position < count; ++position) {
            if (list->rule(position) == rule) {
                m_pendingRule.clear();
                selectPosition(position);
                return;
            }
        }
    }
    if (m_pendingRule.isEmpty())
        return;
    for (int position = 0; position < count; ++position) {
        // Of several rules with the same text, the first is selected.
        if (list->rule(position)->filter() == m_pendingRule) {
            selectPosition(position);
            break;
        }
    }
    // Forgotten even when nothing matched, so that later refreshes do not search for it again or
    // move the selection.
    m_pendingRule.clear();
}

void TreeWidget::selectPosition(int position)
{
    const QModelIndex index = m_model->indexOfPosition(position);
    if (!index.isValid())
        return;
    expand(m_model->titleIndex());
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TreeWidget::fetchNearEnd()
{
    const QScrollBar *bar = verticalScrollBar();
    const QModelIndex title = m_model->titleIndex();
    // Fetches within one page of the end: with a maximum of 500 and a page step of 40, from 460
    // on. If everything fits, the maximum is 0 and the test holds at once. A closed title fetches
    // nothing.
    if (bar->value() >= bar->maximum() - bar->pageStep() && isExpanded(title) && m_model->canFetchMore(title))
        m_model->fetchMore(title);
}

void TreeWidget::addRule()
{
    Subscription *list = subscription();
    if (!list || !list->canEditRules())
        return;

    // The tree may go away while the question is open (its tab closed), and
    // the question with it.
    QPointer<TreeWidget> self(this);
    QPointer<QInputDialog> dialog = new QInputDialog(this);
    dialog->setWindowTitle(tr("Add Custom Rule"));
    dialog->setLabelText(tr("Please write your rule here:"));
    dialog->setTextEchoMode(QLineEdit::Normal);
    // Rules run long: the field gets room for one, and so the title shows
    // whole.
    if (auto *field = dialog->findChild<QLineEdit *>())
        field->setMinimumWidth(qMax(360, windowTitleWidth(dialog)));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // exec runs its own event loop, so the tree may be gone by now; no member may be touched
    // before this check.
    if (!self || !dialog)
        return;
    // Read before the dialog is deleted; cancelling counts the same as an empty answer.
    const QString text = accepted ? dialog->textValue() : QString();
    delete dialog.data();
    if (text.isEmpty())
        return;

    const int position = m_model->addRule(text);
    if (position >= 0)
        selectPosition(position);
}

void TreeWidget::removeRule()
{
    const QModelIndex index = currentIndex();
    Subscription *list = subscription();
    // The Delete key comes here without any check of its own, so read-only lists and the title row
    // are turned away here.
    if (!index.isValid() || !list || !list->canEditRules() || m_model->isTitle(index))
        return;
    m_model->removeRule(index);
}

void TreeWidget::copyFilter()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    QApplication::clipboard()->setText(index.data(Qt::DisplayRole).toString());
}

// Delete removes a rule only while no row is being edited. Keys handled here still go on to the
// base class.
void TreeWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copyFilter();
    else if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState)
        removeRule();
    QTreeView::keyPressEvent(event);
}

void TreeWidget::contextMenuRequested(const QPoint &pos)
{
    Subscription *list = subscription();
    const QModelIndex index = indexAt(pos);
    if (!list || !list->canEditRules() || !index.isValid())
        return;

    QMenu menu;
    menu.setObjectName(QStringLiteral("adblock-rules-menu"));
    menu.addAction(tr("Add Rule"), this, &TreeWidget::addRule);
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("Remove Rule"), this, &TreeWidget::removeRule);
    remove->setEnabled(!m_model->isTitle(index));
    // Adding and removing take no index from the menu; removeRule works on the current row, so the
    // clicked row must become current before the menu opens.
    setCurrentIndex(index);
    menu.exec(viewport()->mapToGlobal(pos));
}

void TreeWidget::subscriptionUpdated()
{
    refresh();
    if (Subscription *list = subscription())
        m_model->setTitleText(tr("%1 (recently updated").arg(list->title()));
}

void TreeWidget::subscriptionError(const QString &message)
{
    refresh();
    // Set after the refresh, so that the rebuild cannot replace it. Both values go in with one arg
    // call, so a "%2" inside the list's title is not taken for a placeholder.
    if (Subscription *list = subscription())
        m_model->setTitleText(tr("%1 (Error: %2)").arg(list->title(), message));
}

void TreeWidget::setExceptionColor(const QColor &color)
{
    m_exceptionColor = color;
    applyColors();
}

void TreeWidget::setElementHidingColor(const QColor &color)
{
    m_elementHidingColor = color;
    applyColors();
}

void TreeWidget::setDisabledColor(const QColor &color)
{
    m_disabledColor = color;
    applyColors();
}

void TreeWidget::applyColors()
{
    // The model takes the three colours together, so a change to one sends the other two again.
    m_model->setColors(m_exceptionColor, m_elementHidingColor, m_disabledColor);
}

} // namespace Kv::ADB
