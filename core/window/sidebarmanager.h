#pragma once

#include "kelvracore_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;

namespace Kv {

class SideBar;
class TabStackedWidget;

// Opens, toggles and closes the side bar of one tab space by the id of a
// side-bar provider registered on the application, builds the side-bars
// menu from the registered providers and keeps the active id in the
// settings, so the next start opens the same panel.
class KELVRA_CORE_EXPORT SideBarManager : public QObject
{
    Q_OBJECT

public:
    explicit SideBarManager(TabStackedWidget *parent);

    QString activeSideBar() const { return m_activeId; }
    SideBar *sideBar() const;

    void createMenu(QMenu *menu);
    // With toggle, asking again for the active id closes the side bar.
    void showSideBar(const QString &id, bool toggle = true);
    // Provider id was unregistered: its open panel goes.
    void sideBarRemoved(const QString &id);
    // Called by the side bar when it closes.
    void closeSideBar();

private Q_SLOTS:
    void sShowSideBar();

private:
    TabStackedWidget *m_tabStack;
    QPointer<SideBar> m_sideBar;
    QString m_activeId;
};

} // namespace Kv
