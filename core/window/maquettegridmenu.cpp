/*
 * Fills a menu with one fixed action that opens the template editor, a separator, and then one
 * entry per stored template. Changes in the store only set a dirty flag; the entries are rebuilt
 * when the menu is about to show, so several changes in a row cost one rebuild. A chosen entry
 * carries its template as a raw pointer, which is checked against the store again before a window
 * is created from it. The editor is created on demand and brought forward on later requests for as
 * long as it exists.
 */
#include "window/maquettegridmenu.h"

#include "app/application.h"
#include "utils/plaintext.h"
#include "window/maquettegrid.h"
#include "window/maquettegriditem.h"
#include "window/maquettegridmanager.h"
#include "window/tabwidget.h"

namespace Kv {

namespace {

// Null without the application object (parts of the browser built alone).
MaquetteGrid *store()
{
    Application *app = Application::instance();
    return app ? app->maquetteGrid() : nullptr;
}

} // namespace

MaquetteGridMenu::MaquetteGridMenu(TabWidget *tabWidget, QWidget *parent)
    : QMenu(parent)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("maquettegrid-menu"));
    setTitle(tr("&MaquetteGrid"));
    QAction *open = addAction(tr("Open MaquetteGrid Manager"));
    open->setObjectName(QStringLiteral("maquettegrid-menu-open-manager"));
    connect(open, &QAction::triggered, this, &MaquetteGridMenu::openMaquetteGridManager);
    addSeparator();

    // The flag starts out true, so the first show builds the entries; the constructor adds none
    // itself.
    connect(this, &QMenu::aboutToShow, this, &MaquetteGridMenu::refreshIfNeeded);
    if (MaquetteGrid *grid = store()) {
        connect(grid, &MaquetteGrid::maquetteGridAdded, this, &MaquetteGridMenu::maquetteGridChanged);
        connect(grid, &MaquetteGrid::maquetteGridRemoved, this, &MaquetteGridMenu::maquetteGridChanged);
        connect(grid, &MaquetteGrid::maquetteGridChanged, this, &MaquetteGridMenu::maquetteGridChanged);
    }
}

void MaquetteGridMenu::refresh()
{
    const QList<QAction *> entries = actions();
    // Indices 0 and 1 are the manager action and the separator added by the constructor, so
    // another fixed entry there means raising this start. The list is a copy, so removing actions
    // does not shift the indices being walked.
    for (int i = 2; i < entries.count(); ++i) {
        removeAction(entries.at(i));
        delete entries.at(i);
    }

    const QIcon icon = Application::getAppIcon(QStringLiteral("new-window"), QStringLiteral("other"));
    MaquetteGrid *grid = store();
    const QList<MaquetteGridItem *> items = grid ? grid->maquetteGrids() : QList<MaquetteGridItem *>();
    for (MaquetteGridItem *item : items) {
        const QString name = PlainText::menuText(item->name());
        QAction *entry = addAction(icon, item->isDamaged() ? tr("%1 (damaged)").arg(name) : name);
        // The pointer can outlive its template until the next rebuild, so nothing may dereference
        // it before openMaquetteGrid() has looked it up in the store.
        entry->setData(QVariant::fromValue<void *>(item));
        if (item->isDamaged()) {
            entry->setToolTip(
                tr("This template's file is damaged; it opens with the default template."));
        }
        connect(entry, &QAction::triggered, this, &MaquetteGridMenu::maquetteGridActivated);
    }
}

void MaquetteGridMenu::refreshIfNeeded()
{
    if (!m_dirty)
        return;
    refresh();
    m_dirty = false;
}

void MaquetteGridMenu::maquetteGridChanged()
{
    m_dirty = true;
}

void MaquetteGridMenu::maquetteGridActivated()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    openMaquetteGrid(static_cast<MaquetteGridItem *>(action->data().value<void *>()));
}

void MaquetteGridMenu::openMaquetteGrid(MaquetteGridItem *item)
{
    // An entry left from before a removal must not reach a template that is
    // no longer listed.
    MaquetteGrid *grid = store();
    if (!item || !grid || !grid->contains(item))
        return;
    // Edits still waiting in this menu's editor belong to what opens.
    if (m_manager)
        m_manager->saveIfNeeded();
    // The application needs no null check here: store() returns null without one, and that case
    // has already returned.
    Application::instance()->createWindow(item);
}

void MaquetteGridMenu::openMaquetteGridManager()
{
    // The pointer is guarded and turns null when the editor is destroyed, so the next request
    // builds a new one instead of reaching a deleted widget.
    if (m_manager) {
        if (m_tabWidget)
            m_tabWidget->goToApplication(m_manager);
        return;
    }
    if (!m_tabWidget || !store())
        return;
    m_manager = new MaquetteGridManager(m_tabWidget->browserWindow());
    m_tabWidget->addApplication(m_manager);
    m_tabWidget->goToApplication(m_manager);
}

} // namespace Kv
