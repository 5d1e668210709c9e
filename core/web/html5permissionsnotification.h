#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Kv {

class QuestionBarLayout;

// The bar at the top of a tab that asks whether a site may use a feature:
// an icon, the question, "Remember", "Allow" and "Deny". The answer goes to
// the page and, with "Remember" ticked, into the site-permission store. The
// bar asks once and goes once answered; it also goes unanswered when its
// page goes or leaves the site it asked for.
class KELVRA_CORE_EXPORT HTML5PermissionsNotification : public QWidget
{
    Q_OBJECT

public:
    HTML5PermissionsNotification(
        const QUrl &origin, QWebEnginePage *page, const QWebEnginePage::Feature &feature);

    QString questionText() const;

    // True when the bar puts this page's question for the origin and feature.
    bool asks(const QWebEnginePage *page, const QUrl &origin, QWebEnginePage::Feature feature) const;

    // The icon image of a feature's question; empty when it has none.
    static QString iconPath(QWebEnginePage::Feature feature);

private Q_SLOTS:
    void grantPermissions();
    void denyPermissions();

private:
    void setupUi();
    void pageUrlChanged(const QUrl &url);
    void answered();

    QuestionBarLayout *m_layout = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QCheckBox *m_remember = nullptr;
    QPushButton *m_allow = nullptr;
    QPushButton *m_deny = nullptr;

    QUrl m_origin;
    QPointer<QWebEnginePage> m_page;
    QWebEnginePage::Feature m_feature;
    // The site the page showed when it asked.
    QUrl m_site;
};

} // namespace Kv
