#pragma once

#include "kelvracore_export.h"
#include "window/tabsspacesplitter.h"

#include <QListWidget>

class QPushButton;
class QVBoxLayout;

namespace Kv {

class MaquetteGridManager;

// One tab space of a window template in the template editor: one entry per
// tab, reordered and moved between tab spaces by drag and drop, with a
// button that removes the current entry and one that adds a tab, both shown
// while the pointer is over the list.
class KELVRA_CORE_EXPORT MaquetteGridTabsList : public QListWidget
{
    Q_OBJECT

public:
    // Item data roles of a tab entry.
    enum Role {
        TitleRole = Qt::UserRole + 1,
        UrlRole = Qt::UserRole + 2,
        // The key of the saved tab the entry was made from (see
        // MaquetteGridManager::originalTab); absent for new entries.
        TabRole = Qt::UserRole + 3
    };

    MaquetteGridTabsList(MaquetteGridManager *manager, QWidget *parent);

    void setParentLayout(QVBoxLayout *layout) { m_parentLayout = layout; }
    QVBoxLayout *parentLayout() const { return m_parentLayout; }

    // The space's own home page, kept through edits.
    void setHomeUrl(const QString &homeUrl) { m_homeUrl = homeUrl; }
    QString homeUrl() const { return m_homeUrl; }

    // The list as a tab-space record (x and y 0: the editor sets them). An
    // entry whose address was emptied is left out on its own.
    TabsSpaceSplitter::SavedTabsSpace tabsSpace() const;

    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *addButton() const { return m_addButton; }

    // The display text of a tab entry: a title the browser stored in
    // English ("New Tab", "Home Page") shows in the interface language.
    static QString entryText(const QString &title, const QString &url);

    // Appends the entry of a new tab ("New Tab", "https://").
    QListWidgetItem *addNewEntry();

public Q_SLOTS:
    void addTab();
    void deleteItem();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void placeButtons();

    MaquetteGridManager *m_manager;
    QPushButton *m_deleteButton;
    QPushButton *m_addButton;
    QVBoxLayout *m_parentLayout = nullptr;
    QString m_homeUrl;
};

} // namespace Kv
