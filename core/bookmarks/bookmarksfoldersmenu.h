#pragma once

#include "kelvracore_export.h"

#include <QMenu>

namespace Kv {

class BookmarkItem;

// The folders of the bookmark tree as a menu: each fixed folder is a submenu
// that offers to choose the folder itself and lists its sub-folders. Built
// once from the tree as it is when the menu is made.
class KELVRA_CORE_EXPORT BookmarksFoldersMenu : public QMenu
{
    Q_OBJECT

public:
    explicit BookmarksFoldersMenu(QWidget *parent = nullptr);

Q_SIGNALS:
    void folderSelected(Kv::BookmarkItem *folder);

private Q_SLOTS:
    void folderChoosed();

private:
    void createMenu(QMenu *menu, BookmarkItem *folder);
};

} // namespace Kv
