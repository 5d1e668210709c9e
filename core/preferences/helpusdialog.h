#pragma once

#include "kelvracore_export.h"

#include <QDialog>

class QDialogButtonBox;
class QTextBrowser;
class QUrl;
class QVBoxLayout;

namespace Kv {

// "Help Us": how to support the browser, with links to the donation page
// and the project's chat server that open in new tabs.
class KELVRA_CORE_EXPORT HelpUsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpUsDialog(QWidget *parent = nullptr);

    static QUrl donationUrl();
    static QUrl chatInviteUrl();

private Q_SLOTS:
    void openLink(const QUrl &link);

private:
    void setupUI();

    QVBoxLayout *m_layout = nullptr;
    QTextBrowser *m_browser = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QString m_text;
};

} // namespace Kv
