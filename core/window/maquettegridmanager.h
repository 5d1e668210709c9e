#pragma once

#include "kelvracore_export.h"
#include "web/webtab.h"
#include "window/tabsspacesplitter.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>

class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Kv {

class AddButton;
class AutoSaver;
class BrowserWindow;
class MaquetteGrid;
class MaquetteGridItem;
class MaquetteGridTabsList;

// The editor of the window templates, shown as a tab. On the left the
// templates with their name and the buttons that add and delete them; on
// the right the chosen template as a grid of tab lists, columns side by side
// and rows inside each column, with "+" buttons between them, and the title
// and address of the selected tab entry below.
//
// Edits are written to the template's file a few seconds after the last
// change, when another template is chosen and when the editor goes.
//
// The grid is kept as a row of layouts: column separator, column, column
// separator, ..., column separator. A separator holds one "+" (adds a
// column after it); a column holds "+", tab list, "+", tab list, ..., "+"
// (each adds a row below itself).
class KELVRA_CORE_EXPORT MaquetteGridManager : public QDialog
{
    Q_OBJECT

public:
    // Edits the application's templates unless another store is given.
    explicit MaquetteGridManager(BrowserWindow *window, MaquetteGrid *store = nullptr);
    ~MaquetteGridManager() override;

    MaquetteGridItem *currentMaquetteGrid() const { return m_current; }
    QListWidget *maquetteGridList() const { return m_maquetteGridList; }
    QList<MaquetteGridTabsList *> tabsLists() const { return m_tabsLists; }

    // The saved tab a tab entry was made from; null for entries made here.
    const WebTab::SavedTab *originalTab(const QListWidgetItem *entry) const;
    bool ownsTabsList(MaquetteGridTabsList *list) const { return m_tabsLists.contains(list); }

    // Arms the delayed save.
    void reportChange();
    // Saves now when a change is pending.
    void saveIfNeeded();

public Q_SLOTS:
    void save();
    void newMaquetteGrid();
    void newMaquetteGridFromCurrentSession();
    void deleteMaquetteGrid();
    // Called by a tab list that lost its last entry.
    void removeTabsSpace(Kv::MaquetteGridTabsList *tabsSpace);

private Q_SLOTS:
    void itemClicked(QListWidgetItem *item);
    void maquetteGridChanged(QListWidgetItem *item);
    void changeMaquetteGridName(const QString &newName);
    void tabChanged();

private:
    void setupUI();
    void setupMaquetteGridList();
    void addMaquetteGridEntry(MaquetteGridItem *item);
    QListWidgetItem *entryFor(MaquetteGridItem *item) const;
    void addAndShow(MaquetteGridItem *item);
    void refresh(MaquetteGridItem *item);
    void setupTabsSpaces();
    MaquetteGridTabsList *createTabsList(const TabsSpaceSplitter::SavedTabsSpace &tabsSpace);
    MaquetteGridTabsList *createNewTabsList();
    QVBoxLayout *createNewTabsSpaceLayout(MaquetteGridTabsList *list);
    QVBoxLayout *createSeparator();
    AddButton *createRowButton(QVBoxLayout *column);
    void createVerticalTabsSpace(AddButton *button);
    void createHorizontalTabsSpace(AddButton *button);
    void selectEntry(QListWidgetItem *entry);
    void updateEditInputs();

    AutoSaver *m_autoSaver;
    QPointer<BrowserWindow> m_window;
    QList<QVBoxLayout *> m_layouts;
    QList<MaquetteGridTabsList *> m_tabsLists;
    QGridLayout *m_layout;
    QVBoxLayout *m_editLayout;
    QListWidget *m_maquetteGridList;
    QLineEdit *m_nameEdit;
    QPushButton *m_addButton;
    QPushButton *m_addFromSessionButton;
    QPushButton *m_deleteButton;
    QGroupBox *m_editBox;
    QWidget *m_area = nullptr;
    QHBoxLayout *m_areaLayout = nullptr;
    QScrollArea *m_scrollArea;
    QLabel *m_titleLabel;
    QLineEdit *m_titleEdit;
    QLabel *m_urlLabel;
    QLineEdit *m_urlEdit;
    QListWidgetItem *m_selectedEntry = nullptr;
    MaquetteGridItem *m_current = nullptr;
    QPointer<MaquetteGrid> m_store;
    QHash<int, WebTab::SavedTab> m_originalTabs;
    int m_nextTabKey = 0;
};

} // namespace Kv
