/*
 * Lists the templates of a store and shows the chosen one as a grid of tab lists that can be
 * edited. refresh() builds the widgets from the template; later edits change the widgets and are
 * reported to the autosaver, and save() reads the grid back into the template and writes its file.
 * Because save() works on m_current, a pending edit has to be flushed before another template is
 * shown. m_layouts and m_areaLayout hold the same layouts in the same order, separators at even
 * indexes and columns at odd ones, and both inserting and saving count on that.
 */
#include "window/maquettegridmanager.h"

#include "app/application.h"
#include "app/autosaver.h"
#include "window/browserwindow.h"
#include "window/maquettegrid.h"
#include "window/maquettegridaddbutton.h"
#include "window/maquettegriditem.h"
#include "window/maquettegridtabslist.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace Kv {

namespace {

const QString defaultName = QStringLiteral("default");
// The template an entry of the template list stands for.
const int ItemRole = Qt::UserRole;

MaquetteGridItem *entryItem(const QListWidgetItem *entry)
{
    return entry ? static_cast<MaquetteGridItem *>(entry->data(ItemRole).value<void *>()) : nullptr;
}

// Marks an entry of the template list whose file could not be read.
void markDamaged(QListWidgetItem *entry, bool damaged)
{
    QFont font = entry->font();
    font.setItalic(damaged);
    entry->setFont(font);
    entry->setToolTip(damaged ? MaquetteGridManager::tr(
                          "This template's file is damaged. It was copied to a file ending in "
                          "\".old\" and the default template is shown; your edits replace it.")
                              : QString());
}

} // namespace

MaquetteGridManager::MaquetteGridManager(BrowserWindow *window, MaquetteGrid *store)
    : QDialog(window)
    , m_autoSaver(new AutoSaver(this))
    , m_window(window)
    , m_store(store ? store : Application::instance()->maquetteGrid())
{
    setObjectName(QStringLiteral("maquettegrid-manager"));
    setWindowTitle(tr("Maquette Grid Manager"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1082, 764);

    setupUI();
    setupMaquetteGridList();
    // Setting the row from code does not emit itemClicked, so the first template has to be shown
    // by the refresh() call below.
    m_maquetteGridList->setCurrentRow(0);
    const QList<MaquetteGridItem *> items = m_store->maquetteGrids();
    if (!items.isEmpty())
        refresh(items.first());

    // textEdited comes from typing, not from setText(). With textChanged, filling the fields for
    // another tab or template would count as an edit.
    connect(m_nameEdit, &QLineEdit::textEdited, this, &MaquetteGridManager::changeMaquetteGridName);
    connect(m_addButton, &QPushButton::clicked, this, &MaquetteGridManager::newMaquetteGrid);
    connect(m_addFromSessionButton, &QPushButton::clicked, this,
        &MaquetteGridManager::newMaquetteGridFromCurrentSession);
    connect(m_deleteButton, &QPushButton::clicked, this, &MaquetteGridManager::deleteMaquetteGrid);
    connect(m_titleEdit, &QLineEdit::textEdited, this, &MaquetteGridManager::tabChanged);
    connect(m_urlEdit, &QLineEdit::textEdited, this, &MaquetteGridManager::tabChanged);
    connect(m_maquetteGridList, &QListWidget::itemClicked, this,
        &MaquetteGridManager::maquetteGridChanged);

    // Follow what other editors do to the store, so that no entry here
    // stands for a template that is gone.
    connect(m_store, &MaquetteGrid::maquetteGridAdded, this, [this](MaquetteGridItem *item) {
        // Templates added by this dialog have their entry already, since addAndShow() creates it
        // before the store sends this signal.
        if (!entryFor(item))
            addMaquetteGridEntry(item);
    });
    connect(m_store, &MaquetteGrid::maquetteGridRemoved, this, [this](MaquetteGridItem *item) {
        delete entryFor(item);
        // A pending edit of the removed template has nowhere to go; let it
        // not fall on the template shown next.
        m_autoSaver->saveIfNeccessary();
        if (item != m_current)
            return;
        m_current = nullptr;
        if (m_maquetteGridList->count() == 0) {
            newMaquetteGrid();
            return;
        }
        m_maquetteGridList->setCurrentRow(0);
        refresh(entryItem(m_maquetteGridList->item(0)));
    });
}

MaquetteGridManager::~MaquetteGridManager()
{
    // save() reads child widgets, which the base class destructor deletes, so a pending edit has
    // to be flushed while this body runs.
    m_autoSaver->saveIfNeccessary();
}

void MaquetteGridManager::setupUI()
{
    m_layout = new QGridLayout(this);

    m_maquetteGridList = new QListWidget(this);
    m_maquetteGridList->setObjectName(QStringLiteral("maquettegrid-list"));
    m_maquetteGridList->setMaximumWidth(320);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("maquettegrid-name"));
    m_nameEdit->setMaximumWidth(320);
    m_addButton = new QPushButton(tr("Add Maquette Grid"), this);
    m_addButton->setObjectName(QStringLiteral("maquettegrid-add"));
    m_addButton->setMaximumWidth(320);
    m_addFromSessionButton = new QPushButton(tr("Add Maquette Grid From Current Session"), this);
    m_addFromSessionButton->setObjectName(QStringLiteral("maquettegrid-add-session"));
    m_addFromSessionButton->setMaximumWidth(320);
    m_deleteButton = new QPushButton(tr("Delete MaquetteGrid"), this);
    m_deleteButton->setObjectName(QStringLiteral("maquettegrid-delete"));
    m_deleteButton->setMaximumWidth(320);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("maquettegrid-area-tabsspaces"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_editBox = new QGroupBox(this);
    m_editLayout = new QVBoxLayout(m_editBox);
    m_titleLabel = new QLabel(tr("Title:"), m_editBox);
    m_titleEdit = new QLineEdit(m_editBox);
    m_titleEdit->setObjectName(QStringLiteral("maquettegrid-title"));
    m_urlLabel = new QLabel(tr("Url:"), m_editBox);
    m_urlEdit = new QLineEdit(m_editBox);
    m_urlEdit->setObjectName(QStringLiteral("maquettegrid-url"));
    m_titleEdit->setEnabled(false);
    m_urlEdit->setEnabled(false);
    m_editLayout->addWidget(m_titleLabel);
    m_editLayout->addWidget(m_titleEdit);
    m_editLayout->addWidget(m_urlLabel);
    m_editLayout->addWidget(m_urlEdit);

    m_layout->addWidget(m_maquetteGridList, 0, 0);
    m_layout->addWidget(m_nameEdit, 1, 0);
    m_layout->addWidget(m_addButton, 2, 0);
    m_layout->addWidget(m_addFromSessionButton, 3, 0);
    m_layout->addWidget(m_deleteButton, 4, 0);
    m_layout->addWidget(m_scrollArea, 0, 1);
    m_layout->addWidget(m_editBox, 1, 1, 4, 1);
}

void MaquetteGridManager::setupMaquetteGridList()
{
    const QList<MaquetteGridItem *> items = m_store->maquetteGrids();
    for (MaquetteGridItem *item : items)
        addMaquetteGridEntry(item);
}

void MaquetteGridManager::addMaquetteGridEntry(MaquetteGridItem *item)
{
    auto *entry = new QListWidgetItem(item->name(), m_maquetteGridList);
    entry->setData(ItemRole, QVariant::fromValue<void *>(item));
    markDamaged(entry, item->isDamaged());
}

// Compares pointers and not names: while a rename waits to be saved, the entry's text differs from
// the item's name. Null when the template has no entry.
QListWidgetItem *MaquetteGridManager::entryFor(MaquetteGridItem *item) const
{
    for (int i = 0; i < m_maquetteGridList->count(); ++i) {
        if (entryItem(m_maquetteGridList->item(i)) == item)
            return m_maquetteGridList->item(i);
    }
    return nullptr;
}

// Finds the tab an entry was made from by the key in its TabRole. Null when the entry has no key
// or the table does not hold it. The pointer leads into m_originalTabs, which refresh() empties,
// so it must not be kept.
const WebTab::SavedTab *MaquetteGridManager::originalTab(const QListWidgetItem *entry) const
{
    const QVariant key = entry->data(MaquetteGridTabsList::TabRole);
    if (!key.isValid())
        return nullptr;
    const auto it = m_originalTabs.constFind(key.toInt());
    return it == m_originalTabs.constEnd() ? nullptr : &it.value();
}

void MaquetteGridManager::reportChange()
{
    m_autoSaver->changeOccurred();
}

void MaquetteGridManager::saveIfNeeded()
{
    m_autoSaver->saveIfNeccessary();
}

// Rebuilds the whole grid for another template. Choosing the one already shown does nothing, which
// keeps edits that so far exist only in the widgets.
void MaquetteGridManager::refresh(MaquetteGridItem *item)
{
    if (!item || item == m_current)
        return;

    m_current = item;
    m_nameEdit->setText(item->name());

    // The old lists leave m_tabsLists before their widgets go, so the row-removal handler of
    // createTabsList() ignores what they still send. The layouts are only forgotten here: they
    // belong to the old area and are deleted with it.
    m_layouts.clear();
    m_tabsLists.clear();
    m_originalTabs.clear();
    m_selectedEntry = nullptr;
    if (m_area)
        m_area->deleteLater();
    // takeWidget() so that the scroll area does not delete the old grid at
    // once: a tab list may be inside its own event handler right now.
    m_scrollArea->takeWidget();
    m_area = new QWidget(m_scrollArea);
    m_area->setObjectName(QStringLiteral("maquettegrid-area-tabsspaces"));
    m_areaLayout = new QHBoxLayout(m_area);
    m_scrollArea->setWidget(m_area);
    updateEditInputs();

    // New and damaged templates take their content from "default", so it can be neither renamed
    // nor deleted here; its grid stays editable.
    const bool editable = item->name() != defaultName;
    m_deleteButton->setEnabled(editable);
    m_nameEdit->setEnabled(editable);

    setupTabsSpaces();
}

void MaquetteGridManager::setupTabsSpaces()
{
    // Grid order, column by column: a template made from a live window
    // lists its spaces in the order they were opened, and a row added to an
    // earlier column comes after later columns there.
    QList<TabsSpaceSplitter::SavedTabsSpace> spaces = m_current->tabsSpaces();
    // Spaces at (0,0), (1,0), (0,1) become (0,0), (0,1), (1,0). The loop below compares only with
    // the column it built last, so unsorted input would give x 0 two columns.
    std::stable_sort(spaces.begin(), spaces.end(),
        [](const TabsSpaceSplitter::SavedTabsSpace &a, const TabsSpaceSplitter::SavedTabsSpace &b) {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        });

    // One separator stands before the first column and one after each column, so an empty template
    // still has a "+" to start from.
    QVBoxLayout *first = createSeparator();
    m_layouts.append(first);
    m_areaLayout->addLayout(first);

    QVBoxLayout *column = nullptr;
    int columnX = 0;
    for (const TabsSpaceSplitter::SavedTabsSpace &space : qAsConst(spaces)) {
        MaquetteGridTabsList *list = createTabsList(space);
        // Only a change of x matters, not its size: x values 0 and 3 make two neighbouring
        // columns, which save() numbers 0 and 1.
        if (column && space.x == columnX) {
            column->addWidget(list);
            list->setParentLayout(column);
            column->addWidget(createRowButton(column));
            continue;
        }
        column = createNewTabsSpaceLayout(list);
        columnX = space.x;
        QVBoxLayout *separator = createSeparator();
        m_layouts.append(column);
        m_layouts.append(separator);
        m_areaLayout->addLayout(column);
        m_areaLayout->addLayout(separator);
    }
}

MaquetteGridTabsList *MaquetteGridManager::createTabsList(
    const TabsSpaceSplitter::SavedTabsSpace &tabsSpace)
{
    auto *list = new MaquetteGridTabsList(this, m_area);
    list->setHomeUrl(tabsSpace.homeUrl);
    for (const WebTab::SavedTab &tab : tabsSpace.tabs) {
        const QString url = tab.url.toString();
        auto *entry = new QListWidgetItem(
            tab.icon, MaquetteGridTabsList::entryText(tab.title, url), list);
        entry->setData(MaquetteGridTabsList::TitleRole, tab.title);
        entry->setData(MaquetteGridTabsList::UrlRole, tab.url);
        // The counter is not reset when refresh() empties the table, so a key left on an old entry
        // does not match a tab of the new grid.
        const int key = m_nextTabKey++;
        m_originalTabs.insert(key, tab);
        entry->setData(MaquetteGridTabsList::TabRole, key);
    }

    connect(list, &QListWidget::itemClicked, this, &MaquetteGridManager::itemClicked);
    // An entry that leaves its list (deleted or dragged away) is no longer
    // the one the fields edit.
    connect(list->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this, list](const QModelIndex &, int first, int last) {
            // A list on its way out (removed, or of the grid shown before)
            // holds no entry that is still selected.
            if (!m_tabsLists.contains(list))
                return;
            for (int row = first; row <= last; ++row) {
                if (m_selectedEntry && list->item(row) == m_selectedEntry) {
                    m_selectedEntry = nullptr;
                    updateEditInputs();
                }
            }
        });
    m_tabsLists.append(list);
    return list;
}

MaquetteGridTabsList *MaquetteGridManager::createNewTabsList()
{
    TabsSpaceSplitter::SavedTabsSpace space;
    if (m_window)
        space.homeUrl = m_window->homePageUrl().toString();
    MaquetteGridTabsList *list = createTabsList(space);
    list->addNewEntry();
    return list;
}

AddButton *MaquetteGridManager::createRowButton(QVBoxLayout *column)
{
    auto *button = new AddButton(column, m_area);
    button->setToolTip(tr("Add a tab space here"));
    connect(button, &QPushButton::clicked, this, [this, button] { createVerticalTabsSpace(button); });
    return button;
}

QVBoxLayout *MaquetteGridManager::createSeparator()
{
    // The layout has no parent yet. The caller adds it to m_areaLayout, which takes ownership, and
    // to m_layouts at the same index.
    auto *separator = new QVBoxLayout;
    auto *button = new AddButton(separator, m_area);
    button->setToolTip(tr("Add a column here"));
    connect(
        button, &QPushButton::clicked, this, [this, button] { createHorizontalTabsSpace(button); });
    separator->addWidget(button);
    return separator;
}

QVBoxLayout *MaquetteGridManager::createNewTabsSpaceLayout(MaquetteGridTabsList *list)
{
    // A column alternates "+", list, "+", with one button above its first list and one below each
    // list. Adding and removing tab spaces both keep this pattern.
    auto *column = new QVBoxLayout;
    column->addWidget(createRowButton(column));
    column->addWidget(list);
    column->addWidget(createRowButton(column));
    list->setParentLayout(column);
    return column;
}

void MaquetteGridManager::createVerticalTabsSpace(AddButton *button)
{
    QVBoxLayout *column = button->parentLayout();
    const int index = column->indexOf(button);
    if (index < 0)
        return;
    MaquetteGridTabsList *list = createNewTabsList();
    list->setParentLayout(column);
    // The new list goes right below the clicked button and brings a button of its own. In "+", A,
    // "+" a click on the first gives "+", new, "+", A, "+".
    column->insertWidget(index + 1, list);
    column->insertWidget(index + 2, createRowButton(column));
    reportChange();
}

void MaquetteGridManager::createHorizontalTabsSpace(AddButton *button)
{
    const int index = m_layouts.indexOf(button->parentLayout());
    if (index < 0)
        return;
    MaquetteGridTabsList *list = createNewTabsList();
    QVBoxLayout *column = createNewTabsSpaceLayout(list);
    QVBoxLayout *separator = createSeparator();
    // With the separator at 0 clicked, the new column goes to 1 and its separator to 2, and the
    // old column moves from 1 to 3.
    m_layouts.insert(index + 1, column);
    m_layouts.insert(index + 2, separator);
    m_areaLayout->insertLayout(index + 1, column);
    m_areaLayout->insertLayout(index + 2, separator);
    reportChange();
}

void MaquetteGridManager::removeTabsSpace(MaquetteGridTabsList *tabsSpace)
{
    // Taking the list out first makes a second call for it do nothing, and stops the row-removal
    // handler from reacting to it.
    if (!m_tabsLists.removeOne(tabsSpace))
        return;

    QVBoxLayout *column = tabsSpace->parentLayout();
    const int index = column ? column->indexOf(tabsSpace) : -1;
    // The button above goes with the list, which keeps the alternation: removing B from "+", A,
    // "+", B, "+" takes the items at 2 and 3 and leaves "+", A, "+".
    if (index > 0) {
        if (QWidget *above = column->itemAt(index - 1)->widget()) {
            column->removeWidget(above);
            above->deleteLater();
        }
    }
    if (column)
        column->removeWidget(tabsSpace);
    tabsSpace->hide();
    tabsSpace->deleteLater();

    // A column left with its last "+" only goes, with the separator after it.
    if (column && column->count() == 1) {
        const int position = m_layouts.indexOf(column);
        // Column and separator go as a pair, so the remaining columns stay at odd indexes. value()
        // gives null past the end, which the loop skips.
        QVBoxLayout *separator = m_layouts.value(position + 1);
        for (QVBoxLayout *layout : { column, separator }) {
            if (!layout)
                continue;
            // A layout does not own its widgets: deleting the taken item frees only the layout's
            // record of it, so the button is deleted separately.
            while (QLayoutItem *item = layout->takeAt(0)) {
                if (QWidget *widget = item->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete item;
            }
            m_layouts.removeOne(layout);
            m_areaLayout->removeItem(layout);
            delete layout;
        }
    }

    // Cleared here because the removed list is no longer in m_tabsLists, so the row-removal
    // handler would not clear a selection inside it.
    m_selectedEntry = nullptr;
    updateEditInputs();
    reportChange();
}

void MaquetteGridManager::itemClicked(QListWidgetItem *item)
{
    selectEntry(item);
}

void MaquetteGridManager::selectEntry(QListWidgetItem *entry)
{
    if (entry == m_selectedEntry)
        return;
    m_selectedEntry = entry;
    updateEditInputs();
}

void MaquetteGridManager::updateEditInputs()
{
    if (m_selectedEntry) {
        m_urlEdit->setText(m_selectedEntry->data(MaquetteGridTabsList::UrlRole).toString());
        m_titleEdit->setText(WebTab::SavedTab::shownTitle(
            m_selectedEntry->data(MaquetteGridTabsList::TitleRole).toString()));
    } else {
        m_urlEdit->clear();
        m_titleEdit->clear();
    }
    m_urlEdit->setEnabled(m_selectedEntry);
    m_titleEdit->setEnabled(m_selectedEntry);
}

void MaquetteGridManager::tabChanged()
{
    if (!m_selectedEntry)
        return;
    const QString title = WebTab::SavedTab::storedTitle(m_titleEdit->text());
    m_selectedEntry->setText(MaquetteGridTabsList::entryText(title, m_urlEdit->text()));
    m_selectedEntry->setData(MaquetteGridTabsList::TitleRole, title);
    // Stored as text here but as a QUrl in createTabsList(); toString() in updateEditInputs()
    // reads both.
    m_selectedEntry->setData(MaquetteGridTabsList::UrlRole, m_urlEdit->text());
    reportChange();
}

// Puts the typed name in the list entry only. save() takes it from there, so the file is moved
// once per save and not for each key press.
void MaquetteGridManager::changeMaquetteGridName(const QString &newName)
{
    if (!m_current || m_current->name() == defaultName)
        return;
    // A name that cannot be a file name in the folder is not taken; the
    // field says so until the text is one.
    const bool valid = MaquetteGridItem::isValidName(newName);
    m_nameEdit->setProperty("invalid", !valid);
    m_nameEdit->setToolTip(valid ? QString()
                                 : tr("A name cannot be empty, hold \"/\" or start with \".\""));
    // A style sheet rule on a dynamic property takes effect only when the widget is polished
    // again.
    m_nameEdit->style()->unpolish(m_nameEdit);
    m_nameEdit->style()->polish(m_nameEdit);
    QListWidgetItem *entry = entryFor(m_current);
    if (!valid) {
        // Not even a part of it: the next save keeps the name there is.
        if (entry)
            entry->setText(m_current->name());
        return;
    }

    if (entry)
        entry->setText(newName);
    m_store->changeMaquetteGrid(m_current);
    reportChange();
}

void MaquetteGridManager::maquetteGridChanged(QListWidgetItem *item)
{
    m_autoSaver->saveIfNeccessary();
    MaquetteGridItem *chosen = entryItem(item);
    if (m_store->contains(chosen))
        refresh(chosen);
}

// refresh() comes before save() because save() writes m_current. Saving at once creates the file,
// so the next search for a free name finds this one taken.
void MaquetteGridManager::addAndShow(MaquetteGridItem *item)
{
    addMaquetteGridEntry(item);
    m_store->addMaquetteGrid(item);
    m_maquetteGridList->setCurrentRow(m_maquetteGridList->count() - 1);
    refresh(item);
    save();
}

void MaquetteGridManager::newMaquetteGrid()
{
    m_autoSaver->saveIfNeccessary();
    // With "maquette-grid.dat" already there, the new template is named "maquette-grid(1)".
    const QString path = Application::ensureUniqueFilename(
        MaquetteGridItem::filePath(QStringLiteral("maquette-grid")), QStringLiteral("(%1)"));
    addAndShow(new MaquetteGridItem(QFileInfo(path).completeBaseName(), true));
}

void MaquetteGridManager::newMaquetteGridFromCurrentSession()
{
    if (!m_window)
        return;
    m_autoSaver->saveIfNeccessary();
    addAndShow(m_window->tabsSpaceSplitter()->maquetteGridItem());
}

void MaquetteGridManager::deleteMaquetteGrid()
{
    if (!m_current || m_current->name() == defaultName)
        return;

    // The store's signal removes the entry and shows the first template
    // (or a new one when none is left); a pending edit of the deleted
    // template is dropped with it.
    m_autoSaver->saveIfNeccessary();
    m_store->removeMaquetteGrid(m_current);
}

void MaquetteGridManager::save()
{
    // Drops the edit of a template that has left the store; writing it would bring the deleted
    // file back.
    if (!m_store || !m_current || !m_store->contains(m_current))
        return;

    QListWidgetItem *entry = entryFor(m_current);
    // The rename comes before the write, so that the file is moved and the new content goes to its
    // new name. setName() may refuse the name or add "(1)", so the entry and the field are set
    // from name() afterwards.
    if (entry && entry->text() != m_current->name())
        m_current->setName(entry->text(), false);
    if (entry) {
        entry->setText(m_current->name());
        markDamaged(entry, false);
    }
    // setText() moves the cursor to the end, so the field is left alone when the name is as typed.
    if (m_nameEdit->text() != m_current->name())
        m_nameEdit->setText(m_current->name());

    // Column index and row index inside the column, in grid order.
    m_current->clear();
    int x = 0;
    // Steps over the separators: of five layouts it visits 1 and 3, which become x 0 and 1.
    for (int i = 1; i < m_layouts.count(); i += 2, ++x) {
        QVBoxLayout *column = m_layouts.at(i);
        int y = 0;
        for (int j = 0; j < column->count(); ++j) {
            auto *list = qobject_cast<MaquetteGridTabsList *>(column->itemAt(j)->widget());
            if (!list || !m_tabsLists.contains(list))
                continue;
            TabsSpaceSplitter::SavedTabsSpace space = list->tabsSpace();
            space.x = x;
            // y counts lists, not layout items: in "+", A, "+", B, "+" the lists sit at 1 and 3
            // but get y 0 and 1.
            space.y = y++;
            m_current->addTabsSpace(space);
        }
    }
    m_current->saveMaquetteGrid();
    m_store->changeMaquetteGrid(m_current);
}

} // namespace Kv
