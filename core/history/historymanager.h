#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QLineEdit;
class QPushButton;

namespace Kv {

class BrowserWindow;
class History;
class HistoryTreeView;

// The history manager, shown inside a tab: search the history, open,
// copy and delete its entries or whole time buckets, and clear it all.
// Several managers may be open at once; all show the one shared model.
class KELVRA_CORE_EXPORT HistoryManager : public QDialog
{
    Q_OBJECT

public:
    // The history defaults to the application's store.
    explicit HistoryManager(
        BrowserWindow *window, QWidget *parent = nullptr, History *history = nullptr);

    void setMainWindow(BrowserWindow *window);
    // The window pages open in: the one the manager was made for, or the
    // application's current window once that one is gone; null when none.
    BrowserWindow *getWindow();

    HistoryTreeView *treeView() const { return m_tree; }
    QLineEdit *searchField() const { return m_search; }

public Q_SLOTS:
    void search(const QString &searchText);

private Q_SLOTS:
    void openUrl(const QUrl &url = QUrl());
    void openUrlInNewTab(const QUrl &url = QUrl());
    void openUrlInNewWindow(const QUrl &url = QUrl());
    void openUrlInNewPrivateWindow(const QUrl &url = QUrl());
    void createContextMenu(const QPoint &pos);
    void copyUrl();
    void copyTitle();
    void clearHistory();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QUrl urlOrSelected(const QUrl &url) const;

    QPointer<BrowserWindow> m_window;
    History *m_history;
    QLineEdit *m_search;
    HistoryTreeView *m_tree;
    QPushButton *m_deleteButton;
    QPushButton *m_clearButton;
};

} // namespace Kv
