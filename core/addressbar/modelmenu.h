#pragma once

#include "kelvracore_export.h"

#include <QMenu>
#include <QPersistentModelIndex>

class QAbstractItemModel;

namespace Kv {

// A menu that fills itself from an item model each time it opens. Rows with
// children become sub-menus, filled once when they first open; a row's
// action carries its model index as data.
class KELVRA_CORE_EXPORT ModelMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ModelMenu(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) { m_model = model; }
    QAbstractItemModel *model() const { return m_model; }
    void setMaxRows(int rows) { m_maxRows = rows; }
    int maxRows() const { return m_maxRows; }
    void setFirstSeparator(int offset) { m_firstSeparator = offset; }
    int firstSeparator() const { return m_firstSeparator; }
    void setRootIndex(const QModelIndex &index) { m_root = index; }
    QModelIndex rootIndex() const { return m_root; }
    void setHoverRole(int role) { m_hoverRole = role; }
    int hoverRole() const { return m_hoverRole; }
    void setSeparatorRole(int role) { m_separatorRole = role; }
    int separatorRole() const { return m_separatorRole; }

    QAction *createAction(const QIcon &icon, const QString &text, QObject *parent);

Q_SIGNALS:
    void activated(const QModelIndex &index);
    void hovered(const QString &text);

protected:
    // Called before filling; true puts a separator first.
    virtual bool prePopulated();
    // Called after filling.
    virtual void postPopulated();

    // Without a menu to fill, adds an empty sub-menu for the parent index to
    // the parent menu; with one, fills it with at most max rows (-1: all).
    void createMenu(const QModelIndex &parent, int max, QMenu *parentMenu, QMenu *menu);
    QAction *createAction(const QModelIndex &index);

private Q_SLOTS:
    void aboutToShow();
    void triggered(QAction *action);
    void hovered(QAction *action);

private:
    int m_maxRows = 7;
    int m_firstSeparator = -1;
    int m_maxWidth = -1;
    int m_hoverRole = 0;
    int m_separatorRole = 0;
    QAbstractItemModel *m_model = nullptr;
    QPersistentModelIndex m_root;
};

} // namespace Kv
