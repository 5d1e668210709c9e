// Cookies as sites set them (Set-Cookie lines), shown in the cookie manager:
// its tree of sites and cookies, and the details of each cookie as the user
// picks it. The cookie store itself is bound to the web engine's and is not
// made here.
#include "fuzzgui.h"
#include "privacy/cookiemanager.h"

#include <QApplication>
#include <QNetworkCookie>
#include <QTreeWidget>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui<QApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(KvFuzz::bytes(data, size));
    Kv::CookieManager manager;
    int added = 0;
    for (const QNetworkCookie &cookie : cookies) {
        if (++added > 64)
            break;
        QMetaObject::invokeMethod(&manager, "addCookie", Q_ARG(QNetworkCookie, cookie));
    }
    QTreeWidget *tree = manager.cookieTree();
    for (int site = 0; site < tree->topLevelItemCount(); ++site) {
        QTreeWidgetItem *siteItem = tree->topLevelItem(site);
        tree->setCurrentItem(siteItem);
        for (int i = 0; i < siteItem->childCount(); ++i)
            tree->setCurrentItem(siteItem->child(i));
    }
    int removed = 0;
    for (const QNetworkCookie &cookie : cookies) {
        if (++removed > 64)
            break;
        QMetaObject::invokeMethod(&manager, "removeCookie", Q_ARG(QNetworkCookie, cookie));
    }
    return 0;
}
