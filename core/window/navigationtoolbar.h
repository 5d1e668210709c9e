#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QHBoxLayout;

namespace Kv {

class TabWidget;
class ToolButton;

// The row of navigation controls a tab space shows above its pages in
// tool-bar mode: back, forward and home, the buttons plugins add, and a group
// for the bookmarks and history. Every button acts on the tab space's current
// tab; back and forward follow that tab's page history.
class KELVRA_CORE_EXPORT NavigationToolBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int layoutMargin READ layoutMargin WRITE setLayoutMargin)
    Q_PROPERTY(int layoutSpacing READ layoutSpacing WRITE setLayoutSpacing)

public:
    // pluginArea: the plugins' widgets of an earlier row of the space (see
    // takePluginArea()), which this row takes over.
    explicit NavigationToolBar(TabWidget *tabWidget, QWidget *pluginArea = nullptr);

    // A widget a plugin loaded later adds; null adds nothing.
    void addExtensionAction(QWidget *widget);
    // The plugins' widgets, taken out of this row before it goes and left
    // hidden in the tab space: they belong to the plugins, which may delete
    // them themselves, so the row never takes them with it.
    QWidget *takePluginArea();

    void hideBookmarksHistory();
    void showBookmarksHistory();

    int layoutMargin() const;
    void setLayoutMargin(int margin);
    int layoutSpacing() const;
    void setLayoutSpacing(int spacing);

public Q_SLOTS:
    void refreshBackForwardButtons();

private Q_SLOTS:
    void goBack();
    void goBackInNewTab();
    void goForward();
    void goForwardInNewTab();
    void goHome();
    void goHomeInNewTab();
    void showBookmarksDialog();
    void showAddBookmarkDialog();
    void showHistoryDialog();
    void contextMenuRequested(const QPoint &pos);

private:
    ToolButton *createButton(const char *objectName, const QString &toolTip, const char *icon);

    TabWidget *m_tabWidget;
    QHBoxLayout *m_layout;
    QHBoxLayout *m_pluginLayout;
    QHBoxLayout *m_groupLayout;
    QWidget *m_pluginArea;
    QWidget *m_bookmarksHistory;
    ToolButton *m_buttonBack;
    ToolButton *m_buttonForward;
    ToolButton *m_buttonHome;
    ToolButton *m_buttonViewBookmarks;
    ToolButton *m_buttonAddBookmark;
    ToolButton *m_buttonViewHistory;
};

} // namespace Kv
