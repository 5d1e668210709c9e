#pragma once

// What the Proxy page shows, read from its own widgets: the page is built
// on the settings now open, as the preferences build it, and its choice,
// list and fields are read as a person sees them. The page's side of the
// stored-proxy rule comes from here, never from the reading that also gives
// the engine its proxy.
#include "preferences/proxyconfigpage.h"

#include "storedproxyrule.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

inline StoredProxyRule::PageView proxyPageWidgets()
{
    Kv::ProxyConfigPage page;
    StoredProxyRule::PageView view;
    for (QRadioButton *choice : page.findChildren<QRadioButton *>()) {
        if (choice->text() == QLatin1String("Manual configuration"))
            view.manual = choice->isChecked();
    }
    view.socks = page.findChild<QComboBox *>()->currentText() == QLatin1String("SOCKS5");
    const QList<QLineEdit *> fields = page.findChildren<QLineEdit *>();
    view.host = fields.at(0)->text();
    view.port = fields.at(1)->text();
    view.user = fields.at(2)->text();
    view.password = fields.at(3)->text();
    view.saysRefused
        = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"))->isVisibleTo(&page);
    return view;
}
