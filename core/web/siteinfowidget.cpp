/*
 * Tells in a small popup whether the current tab's page uses https, and leads on to the full
 * information window. The verdict is formed once, in the constructor; the button only triggers an
 * action of the tab widget.
 */
#include "web/siteinfowidget.h"

#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/tabwidget.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace Kv {

SiteInfoWidget::SiteInfoWidget(TabWidget *tabWidget, QWidget *parent)
    : AddressBarPopup(parent)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("siteinfo-popup"));
    setPopupAlignment(Qt::AlignLeft);
    setupUI();

    // Index -1 stands for the current tab. Without a tab widget or a tab the text says unsecured.
    WebTab *tab = tabWidget ? tabWidget->webTab(-1) : nullptr;
    const bool secured = tab && tab->webView()->url().scheme() == QLatin1String("https");
    m_securityLabel->setText(secured ? tr("Your connection to this site is <b>secured</b>.")
                                     : tr("Your connection to this site is <b>unsecured</b>."));

    connect(m_moreButton, &QPushButton::clicked, this, &SiteInfoWidget::showSiteInfo);
}

void SiteInfoWidget::setupUI()
{
    m_layout = new QGridLayout(this);
    m_securityLabel = new QLabel(this);
    m_securityLabel->setTextFormat(Qt::RichText);
    m_layout->addWidget(m_securityLabel, 0, 0, 1, 2);
    m_moreButton = new QPushButton(tr("More..."), this);
    m_layout->addWidget(m_moreButton, 1, 0);
    // The spacer takes the spare width, so the button keeps its size at the left.
    m_spacer = new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_layout->addItem(m_spacer, 1, 1);
}

QString SiteInfoWidget::securityText() const
{
    return m_securityLabel->text();
}

void SiteInfoWidget::showSiteInfo()
{
    // Through the tab space's menu entry, so the window opens as the menu
    // opens it, for the tab space's current tab.
    QAction *action = m_tabWidget ? m_tabWidget->action(QStringLiteral("ShowSiteInfo")) : nullptr;
    // If the tab widget is gone or has no such action, the click does nothing.
    if (action)
        action->trigger();
}

} // namespace Kv
