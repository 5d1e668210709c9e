#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace Kv {

// The "Privacy" page: the Do-Not-Track switch, written by save(), and the
// buttons that open the cookie manager, the JavaScript options and the
// site-permissions dialog, each of which stores its own settings.
class KELVRA_CORE_EXPORT PrivacyPage : public QWidget
{
    Q_OBJECT

public:
    explicit PrivacyPage(QWidget *parent = nullptr);

    void save();
    void loadSettings();

private Q_SLOTS:
    void showCookieManager();
    void showJSOptions();
    void showHTML5Permissions();

private:
    void setupUI();

    QPushButton *m_cookieManager = nullptr;
    QPushButton *m_jsOptions = nullptr;
    QPushButton *m_permissions = nullptr;
    QCheckBox *m_doNotTrack = nullptr;
};

} // namespace Kv
