/*
 * Stacks a title bar over one replaceable content widget inside a tab space; closing notifies the
 * manager, if there is one, moves focus to the parent and then closes the widget.
 */
#include "window/sidebar.h"

#include "window/sidebarmanager.h"
#include "app/settings.h"
#include "window/sidebartitle.h"
#include "window/tabwidget.h"

#include <QVBoxLayout>

namespace Kv {

SideBar::SideBar(SideBarManager *manager, TabWidget *tabWidget)
    : QWidget(tabWidget)
    , m_tabWidget(tabWidget)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("sidebar"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_titleBar = new SideBarTitle(QString(), this);
    m_layout->addWidget(m_titleBar);
}

void SideBar::setTitle(const QString &title)
{
    m_titleBar->setTitle(title);
}

QString SideBar::title() const
{
    return m_titleBar->title();
}

void SideBar::setWidget(QWidget *widget)
{
    // The old content is deleted before the null check, so passing null empties the panel and
    // leaves only its title bar.
    if (m_widget)
        delete m_widget.data();
    if (!widget)
        return;

    widget->setObjectName(QStringLiteral("sidebar-content"));
    widget->setParent(this);
    m_layout->addWidget(widget);
    m_widget = widget;
}

void SideBar::close()
{
    if (m_manager)
        m_manager->closeSideBar();
    if (QWidget *parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
    // Comes last because, with WA_DeleteOnClose set, an accepted close also schedules this
    // object's deletion.
    QWidget::close();
}

} // namespace Kv
