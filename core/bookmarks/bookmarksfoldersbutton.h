#pragma once

#include "kelvracore_export.h"

#include <QPushButton>

namespace Kv {

class BookmarkItem;
class BookmarksFoldersMenu;

// Picks the folder that receives new bookmarks: shows the chosen folder and
// drops down the folders of the tree. It starts at the given folder, or at
// the folder that received the latest bookmark.
class KELVRA_CORE_EXPORT BookmarksFoldersButton : public QPushButton
{
    Q_OBJECT

public:
    explicit BookmarksFoldersButton(QWidget *parent, BookmarkItem *folder = nullptr);

    BookmarkItem *selectedFolder() const { return m_selectedFolder; }
    BookmarksFoldersMenu *foldersMenu() const { return m_menu; }

public Q_SLOTS:
    // Emits selectedFolderChanged only when the call comes through a signal.
    void setSelectedFolder(Kv::BookmarkItem *folder);

Q_SIGNALS:
    void selectedFolderChanged(Kv::BookmarkItem *folder);

private:
    BookmarksFoldersMenu *m_menu;
    BookmarkItem *m_selectedFolder = nullptr;
};

} // namespace Kv
