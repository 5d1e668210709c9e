/*
 * Builds the row at the top of a side bar: a label that takes the spare width, with a flat close
 * button after it. The label itself holds the title, so setting and reading the title go straight
 * to it, and a click on the button is handed to the parent side bar.
 */
#include "window/sidebartitle.h"

#include "app/application.h"
#include "window/sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Kv {

SideBarTitle::SideBarTitle(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebar-title"));
    // Must come first: it creates the label and the button used below.
    setupUI();
    m_titleLabel->setText(title);

    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        // The parent is looked up at each click; under a parent that is not a SideBar the button
        // does nothing.
        if (auto *sideBar = qobject_cast<SideBar *>(parentWidget()))
            sideBar->close();
    });
}

void SideBarTitle::setupUI()
{
    setMaximumHeight(24);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("sidebar-button-close"));
    m_closeButton->setIcon(Application::getAppIcon(QStringLiteral("close"), QStringLiteral("other")));
    m_closeButton->setToolTip(QObject::tr("Close"));
    m_closeButton->setFlat(true);

    m_layout->addWidget(m_titleLabel);
    m_layout->addWidget(m_closeButton);
}

void SideBarTitle::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

QString SideBarTitle::title() const
{
    return m_titleLabel->text();
}

} // namespace Kv
