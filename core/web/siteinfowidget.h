#pragma once

#include "addressbar/addressbarpopup.h"
#include "kelvracore_export.h"

#include <QPointer>

class QGridLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace Kv {

class TabWidget;

// The small popup under the address bar that says whether the connection of
// the tab widget's current page is secured and offers "More...", which opens
// the full site information window of that page. It closes when the user
// clicks elsewhere or presses Escape, and deletes itself.
class KELVRA_CORE_EXPORT SiteInfoWidget : public AddressBarPopup
{
    Q_OBJECT

public:
    explicit SiteInfoWidget(TabWidget *tabWidget, QWidget *parent = nullptr);

    QString securityText() const;
    QPushButton *moreButton() const { return m_moreButton; }

private:
    void setupUI();
    void showSiteInfo();

    QPointer<TabWidget> m_tabWidget;
    QGridLayout *m_layout = nullptr;
    QLabel *m_securityLabel = nullptr;
    QPushButton *m_moreButton = nullptr;
    QSpacerItem *m_spacer = nullptr;
};

} // namespace Kv
