#pragma once

#include "kelvracore_export.h"

#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace Kv {

class TabWidget;

// A side-bar provider that a plugin registers with Application::addSidebar.
// The side bar of every tab space asks it for its title, its menu entry and
// its content. It has no meta-object of its own, so a plugin may derive from
// it with or without Q_OBJECT.
class KELVRA_CORE_EXPORT SideBarInterface : public QObject
{
public:
    explicit SideBarInterface(QObject *parent = nullptr);
    ~SideBarInterface() override;

    virtual QString title() const = 0;
    virtual QAction *createMenuAction() = 0;
    virtual QWidget *createSideBarWidget(TabWidget *tabWidget) = 0;
};

} // namespace Kv
