#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace Kv {

class SideBarManager;
class SideBarTitle;
class TabWidget;

// The side panel a tab space shows at the left of its pages: a title row
// above one content widget made by a side-bar provider. It deletes itself
// when closed.
class KELVRA_CORE_EXPORT SideBar : public QWidget
{
    Q_OBJECT

public:
    SideBar(SideBarManager *manager, TabWidget *tabWidget);

    void setTitle(const QString &title);
    QString title() const;
    // Replaces (and deletes) the content; null only removes it.
    void setWidget(QWidget *widget);
    QWidget *widget() const { return m_widget; }
    SideBarTitle *titleBar() const { return m_titleBar; }

public Q_SLOTS:
    void close();

private:
    QVBoxLayout *m_layout;
    TabWidget *m_tabWidget;
    SideBarTitle *m_titleBar;
    SideBarManager *m_manager;
    QPointer<QWidget> m_widget;
};

} // namespace Kv
