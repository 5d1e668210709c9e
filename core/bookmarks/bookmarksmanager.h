#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QPointer>

class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace Kv {

class BookmarkItem;
class Bookmarks;
class BookmarksTreeView;
class BrowserWindow;

// The bookmarks organiser, shown inside a tab: search the whole tree, open,
// edit the selected node in the box below, add bookmarks, folders and
// separators, delete, reorder by drag and drop, import and export. Any
// number may be open; they all work on the one store.
class KELVRA_CORE_EXPORT BookmarksManager : public QDialog
{
    Q_OBJECT

public:
    BookmarksManager(BrowserWindow *window, QWidget *parent = nullptr);

    BookmarksTreeView *treeView() const { return m_view; }
    QLineEdit *searchEdit() const { return m_search; }
    QLineEdit *titleEdit() const { return m_title; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *keywordEdit() const { return m_keyword; }
    QPlainTextEdit *descriptionEdit() const { return m_description; }
    QMenu *importExportMenu() const { return m_importExportMenu; }

    // The actions of the context menu, for the current selection.
    QMenu *createContextMenu();

public Q_SLOTS:
    void search(const QString &string);

    void openBookmark(Kv::BookmarkItem *item = nullptr);
    void openBookmarkInNewTab(Kv::BookmarkItem *item = nullptr);
    void openBookmarkInNewWindow(Kv::BookmarkItem *item = nullptr);
    void openBookmarkInNewPrivateWindow(Kv::BookmarkItem *item = nullptr);

    void addBookmark();
    void addFolder();
    void addSeparator();
    void deleteBookmarks();
    void importBookmarks();
    void exportBookmarks();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void bookmarksSelected(const QList<Kv::BookmarkItem *> &items);
    void showContextMenu(const QPoint &pos);
    void bookmarkEdited();
    void descriptionEdited();

private:
    void setupUI();
    void updateEditBox(BookmarkItem *item);
    void addNode(BookmarkItem *item);
    BrowserWindow *window() const;

    static bool isBookmarklet(const BookmarkItem *item);

    QPointer<BrowserWindow> m_window;
    Bookmarks *m_bookmarks = nullptr;
    BookmarkItem *m_selected = nullptr;
    bool m_filling = false;
    bool m_adjustHeader = true;

    QPushButton *m_importExport = nullptr;
    QMenu *m_importExportMenu = nullptr;
    QLineEdit *m_search = nullptr;
    BookmarksTreeView *m_view = nullptr;
    QGroupBox *m_editBox = nullptr;
    QFormLayout *m_form = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLabel *m_keywordLabel = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_keyword = nullptr;
    QPlainTextEdit *m_description = nullptr;
};

} // namespace Kv
