#pragma once

#include "kelvracore_export.h"

#include <QColor>
#include <QPointer>
#include <QTreeView>

class QKeyEvent;

namespace Kv::ADB {

class Rule;
class RulesModel;
class Subscription;

// The rules of one filter list under a title row, each with a check box
// that switches it on and off at once. The user's own list also adds,
// edits (in place) and removes rules. The view stays quick on lists of
// tens of thousands of rules: it reads them through a model that holds no
// copy of them and hands them out as the user scrolls.
//
// The colours of exception, element-hiding and switched-off rules come from
// the theme's style sheet (qproperty-exceptionColor and the others).
class KELVRA_CORE_EXPORT TreeWidget : public QTreeView
{
    Q_OBJECT
    Q_PROPERTY(QColor exceptionColor READ exceptionColor WRITE setExceptionColor)
    Q_PROPERTY(QColor elementHidingColor READ elementHidingColor WRITE setElementHidingColor)
    Q_PROPERTY(QColor disabledColor READ disabledColor WRITE setDisabledColor)

public:
    explicit TreeWidget(Subscription *subscription, QWidget *parent = nullptr);

    Subscription *subscription() const;
    RulesModel *rulesModel() const { return m_model; }

    // Rebuilds the tree from the list.
    void refresh();
    // Selects the rule's row, now or after the first refresh.
    void showRule(const Rule *rule);
    // Shows only the rules containing the text (any case).
    void setFilterText(const QString &text);

    QColor exceptionColor() const { return m_exceptionColor; }
    void setExceptionColor(const QColor &color);
    QColor elementHidingColor() const { return m_elementHidingColor; }
    void setElementHidingColor(const QColor &color);
    QColor disabledColor() const { return m_disabledColor; }
    void setDisabledColor(const QColor &color);

public Q_SLOTS:
    void addRule();
    void removeRule();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private Q_SLOTS:
    void contextMenuRequested(const QPoint &pos);
    void copyFilter();
    void subscriptionUpdated();
    void subscriptionError(const QString &message);

private:
    void selectPosition(int position);
    void fetchNearEnd();
    void applyColors();

    RulesModel *m_model = nullptr;
    QString m_pendingRule;
    bool m_wasExpanded = false;
    // Used when the theme sets none.
    QColor m_exceptionColor = Qt::darkGreen;
    QColor m_elementHidingColor = Qt::darkBlue;
    QColor m_disabledColor = Qt::gray;
};

} // namespace Kv::ADB
