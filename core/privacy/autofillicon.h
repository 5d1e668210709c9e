#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordentry.h"

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QVector>

namespace Kv {

class WebView;

// The key icon of the address bar: a click opens the popup of the stored
// logins of the current page. The host gives it the view and the logins; the
// picture comes from the style sheet or the host.
class KELVRA_CORE_EXPORT AutoFillIcon : public QLabel
{
    Q_OBJECT

public:
    explicit AutoFillIcon(QWidget *parent = nullptr);

    void setWebView(WebView *view);
    void setFormData(const QVector<PasswordEntry> &data);

Q_SIGNALS:
    void clicked(const QPoint &globalPos);
    void middleClicked(const QPoint &globalPos);

private Q_SLOTS:
    void iconClicked();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<WebView> m_view;
    QVector<PasswordEntry> m_data;
};

} // namespace Kv
