#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QMenu;
class QSplitter;
class QTimer;
class QStackedWidget;
class QVBoxLayout;

namespace Kv {

class ComboTabBar;
class SideBar;
class SideBarManager;

// The base of a tab space: a stack of pages kept in step with a tab strip
// that lives outside it, so that page k is always tab k of the strip, pinned
// tabs first. The strip owns the index space; the stack answers for pages.
// It also remembers the previously current tab, so that closing the current
// tab can go back to the one used before.
class KELVRA_CORE_EXPORT TabStackedWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TabStackedWidget(QWidget *parent = nullptr);

    ComboTabBar *tabBar() const { return m_comboTabBar; }
    void setTabBar(ComboTabBar *tb);

    bool documentMode() const;
    void setDocumentMode(bool enabled);

    int addTab(QWidget *widget, const QString &label, bool pinned = false);
    int insertTab(int index, QWidget *widget, const QString &label, bool pinned = false);

    QString tabText(int index) const;
    void setTabText(int index, const QString &label);
    QString tabToolTip(int index) const;
    void setTabToolTip(int index, const QString &tip);

    // Moves the tab at index to the other side of the pinned boundary: to the
    // front of the pinned tabs, or to the first normal index. Returns the new
    // index, -1 when there is no page at index or no current page.
    int pinUnPinTab(int index, const QString &label = QString());

    void removeTab(int index);
    void moveTab(int from, int to);

    int currentIndex() const;
    QWidget *currentWidget() const;
    QWidget *widget(int index) const;
    int indexOf(QWidget *widget) const;
    int count() const;
    bool validIndex(int index) const;

    // Picks the next current tab before the current one is removed.
    void selectTabOnRemove();

    // The step through the tabs that a key asks for: 1 for Ctrl+Tab, -1 for
    // Ctrl+Shift+Tab, 0 for any other key. These keys are the tab space's
    // alone: a page never gets them, so that they act at once, also on a
    // page that is busy or whose script never ends, and the keys after them
    // go to the tab they show.
    static int tabStep(const QKeyEvent *event);

    QSplitter *sideBarSplitter() const { return m_sideBarSplitter; }
    // Puts a navigation row on top of the pages.
    void setNavigationToolBar(QWidget *toolBar);

    // The open side bar, or a new one left of the pages.
    SideBar *addSideBar();
    SideBar *sideBar() const;
    SideBarManager *sideBarManager() const { return m_sideBarManager; }
    void createSideBarsMenu(QMenu *menu);
    void saveSideBarSettings();
    // Called by the side-bar manager when the side bar closes.
    void sideBarClosed();

Q_SIGNALS:
    void currentChanged(int index);
    void tabCloseRequested(int index);
    void pinStateChanged(int index, bool pinned);

public Q_SLOTS:
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *widget);
    void setUpLayout();

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private Q_SLOTS:
    void showTab(int index);
    void tabWasMoved(int from, int to);
    void tabWasRemoved(int index);

private:
    QStackedWidget *m_stack;
    QVBoxLayout *m_mainLayout;
    QSplitter *m_sideBarSplitter;
    QPointer<SideBar> m_sideBar;
    SideBarManager *m_sideBarManager;
    ComboTabBar *m_comboTabBar = nullptr;
    bool m_dirtyTabBar = false;
    // Lays the strip out 10 ms after the last of a row of inserts, once
    // for all of them (a restored space inserts all its tabs at once).
    QTimer *m_layoutTimer;
    int m_currentIndex = -1;
    int m_previousIndex = -1;
};

} // namespace Kv
