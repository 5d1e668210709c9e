/*
 * Fills a menu from an item model, level by level. The aboutToShow() slot serves this menu and its
 * sub-menus, and sender() tells which one is opening. This menu is cleared and rebuilt at each
 * opening, between the two hooks, while a sub-menu starts as an empty shell whose menu action
 * holds its parent index. The index stored in each row's action leads triggered() and hovered()
 * back to the model.
 */
#include "addressbar/modelmenu.h"

#include <QAbstractItemModel>
#include <QFontMetrics>

namespace Kv {

ModelMenu::ModelMenu(QWidget *parent)
    : QMenu(parent)
{
    connect(this, &QMenu::aboutToShow, this, &ModelMenu::aboutToShow);
}

bool ModelMenu::prePopulated()
{
    return false;
}

void ModelMenu::postPopulated()
{
}

void ModelMenu::aboutToShow()
{
    if (auto *menu = qobject_cast<QMenu *>(sender())) {
        const QVariant data = menu->menuAction()->data();
        // This menu is rebuilt even if its own menu action holds an index.
        if (menu != this && data.canConvert<QModelIndex>()) {
            // A sub-menu opening for the first time: fill it once. Its entries
            // then reach this menu's slots through the parent menu's signals.
            const QModelIndex index = qvariant_cast<QModelIndex>(data);
            createMenu(index, -1, menu, menu);
            disconnect(menu, &QMenu::aboutToShow, this, &ModelMenu::aboutToShow);
            // A sub-menu's signals also fire on the menus above it, so with these connections left
            // one click would emit activated() twice.
            disconnect(menu, &QMenu::triggered, this, &ModelMenu::triggered);
            disconnect(menu, QOverload<QAction *>::of(&QMenu::hovered), this,
                QOverload<QAction *>::of(&ModelMenu::hovered));
            return;
        }
    }

    clear();
    if (prePopulated())
        addSeparator();
    // With 7 rows and a first separator at 3, up to 10 rows are shown: three, the separator, then
    // seven.
    const int max = m_maxRows == -1 ? -1 : m_maxRows + m_firstSeparator;
    createMenu(m_root, max, this, this);
    postPopulated();
}

void ModelMenu::createMenu(const QModelIndex &parent, int max, QMenu *parentMenu, QMenu *menu)
{
    if (!m_model)
        return;

    if (!menu) {
        const QString title = parent.data().toString();
        auto *subMenu = new QMenu(title, this);
        subMenu->setIcon(qvariant_cast<QIcon>(parent.data(Qt::DecorationRole)));
        parentMenu->addMenu(subMenu);
        // A persistent index would not survive the trip through QVariant as a
        // plain index does; the sub-menu is filled before the model changes.
        subMenu->menuAction()->setData(QVariant::fromValue(parent));
        connect(subMenu, &QMenu::aboutToShow, this, &ModelMenu::aboutToShow);
        return;
    }

    int end = m_model->rowCount(parent);
    if (max != -1 && max < end)
        end = max;

    // Filling runs at every opening; dropping the old connections first keeps one of each, or the
    // third opening would report a click three times.
    disconnect(menu, &QMenu::triggered, this, &ModelMenu::triggered);
    disconnect(menu, QOverload<QAction *>::of(&QMenu::hovered), this,
        QOverload<QAction *>::of(&ModelMenu::hovered));
    connect(menu, &QMenu::triggered, this, &ModelMenu::triggered);
    connect(menu, QOverload<QAction *>::of(&QMenu::hovered), this,
        QOverload<QAction *>::of(&ModelMenu::hovered));

    for (int i = 0; i < end; ++i) {
        const QModelIndex index = m_model->index(i, 0, parent);
        // Children win over the separator role, and a separator role of 0 turns separators off.
        if (m_model->hasChildren(index))
            createMenu(index, -1, menu, nullptr);
        else if (m_separatorRole != 0 && index.data(m_separatorRole).toBool())
            menu->addSeparator();
        else
            menu->addAction(createAction(index));

        // An offset of 3 matches at row index 2; 0 or less never matches.
        if (menu == this && i == m_firstSeparator - 1)
            addSeparator();
    }
}

QAction *ModelMenu::createAction(const QIcon &icon, const QString &text, QObject *parent)
{
    // Measured once and then kept: an "m" 10 pixels wide gives a limit of 300.
    if (m_maxWidth == -1)
        m_maxWidth = fontMetrics().horizontalAdvance(QLatin1Char('m')) * 30;
    const QString elided = fontMetrics().elidedText(text, Qt::ElideMiddle, m_maxWidth);
    return new QAction(icon, elided, parent);
}

QAction *ModelMenu::createAction(const QModelIndex &index)
{
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    QAction *action = createAction(icon, index.data().toString(), this);
    action->setData(QVariant::fromValue(index));
    return action;
}

void ModelMenu::triggered(QAction *action)
{
    const QVariant data = action->data();
    // Entries without an index, such as ones a subclass adds itself, are ignored here.
    if (data.canConvert<QModelIndex>())
        emit activated(qvariant_cast<QModelIndex>(data));
}

void ModelMenu::hovered(QAction *action)
{
    const QVariant data = action->data();
    if (!data.canConvert<QModelIndex>())
        return;
    const QString text = qvariant_cast<QModelIndex>(data).data(m_hoverRole).toString();
    if (!text.isEmpty())
        emit hovered(text);
}

} // namespace Kv
