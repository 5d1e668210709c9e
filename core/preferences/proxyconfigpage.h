#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace Kv {

// The "Proxy" page: the system's proxy configuration or a manual HTTP or
// SOCKS5 proxy with its credentials. The password goes only into the
// profile's settings file, which only its owner can read.
class KELVRA_CORE_EXPORT ProxyConfigPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProxyConfigPage(QWidget *parent = nullptr);

    // Writes the page's keys; a manual proxy whose host or port the web
    // engine cannot use is refused with a message, nothing is written and
    // false is returned.
    bool save();
    // Why the manual proxy as entered cannot be used; empty when it can.
    QString problem() const;

private Q_SLOTS:
    void useManualProxyChanged(bool enabled);

private:
    void setupUI();
    void loadSettings();

    // Shown while the stored proxy is one the web engine cannot use.
    QLabel *m_refusal = nullptr;
    QRadioButton *m_systemProxy = nullptr;
    QRadioButton *m_manualProxy = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_host = nullptr;
    QLabel *m_portLabel = nullptr;
    QLineEdit *m_port = nullptr;
    QLabel *m_userLabel = nullptr;
    QLineEdit *m_user = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_password = nullptr;
};

} // namespace Kv
