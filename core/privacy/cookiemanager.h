#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QHash>
#include <QNetworkCookie>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kv {

class EllipseLabel;

// The window in which the user sees the cookies the jar accepted, grouped by
// server, inspects and deletes them, and edits the white and black lists and
// the cookie switches. It follows the jar while it is open; the lists and
// switches are written to "Cookie-Settings" when it closes, and the jar then
// applies them.
//
// There is one window at a time (showManager()): two windows would each write their
// own copy of the lists when closed, and the one closed last would silently
// undo what was changed in the other.
class KELVRA_CORE_EXPORT CookieManager : public QDialog
{
    Q_OBJECT

public:
    CookieManager();

    // Shows the open window, or a new one when there is none.
    static CookieManager *showManager();

    void addBlackList(const QString &server);

    QString cookieDomain(const QNetworkCookie &cookie) const;
    QTreeWidgetItem *cookieItem(const QNetworkCookie &cookie) const;

    QTreeWidget *cookieTree() const { return m_cookieTree; }
    QListWidget *whiteList() const { return m_whiteList; }
    QListWidget *blackList() const { return m_blackList; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *parent);
    void remove();
    void removeAll();
    void addWhiteList();
    void removeWhiteList();
    void addBlackList();
    void removeBlackList();
    void deletePressed();
    void filterString(const QString &string);
    void addCookie(const QNetworkCookie &cookie);
    void removeCookie(const QNetworkCookie &cookie);

private:
    void setupUI();
    void showCookieDetails(const QNetworkCookie *cookie);

    static QPointer<CookieManager> s_window;

    QHash<QString, QTreeWidgetItem *> m_domainHash;
    QHash<QTreeWidgetItem *, QNetworkCookie> m_itemHash;

    QLineEdit *m_search = nullptr;
    QTreeWidget *m_cookieTree = nullptr;
    EllipseLabel *m_name = nullptr;
    EllipseLabel *m_value = nullptr;
    EllipseLabel *m_server = nullptr;
    QLabel *m_path = nullptr;
    EllipseLabel *m_secure = nullptr;
    EllipseLabel *m_expiration = nullptr;
    QPushButton *m_removeAll = nullptr;
    QPushButton *m_remove = nullptr;
    QListWidget *m_whiteList = nullptr;
    QListWidget *m_blackList = nullptr;
    QPushButton *m_whiteAdd = nullptr;
    QPushButton *m_whiteRemove = nullptr;
    QPushButton *m_blackAdd = nullptr;
    QPushButton *m_blackRemove = nullptr;
    QCheckBox *m_allowCookies = nullptr;
    QCheckBox *m_filterTracking = nullptr;
    QCheckBox *m_filterThirdParty = nullptr;
    QCheckBox *m_deleteOnClose = nullptr;
};

} // namespace Kv
