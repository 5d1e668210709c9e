/*
 * Shows a short text with two links and opens a clicked link in a new browser tab. The constructor
 * composes the text and then builds the widgets around it. The text is kept in a member because
 * the viewer leaves it on each click and openLink() has to put it back.
 */
#include "preferences/helpusdialog.h"

#include "app/application.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace Kv {

HelpUsDialog::HelpUsDialog(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Help Us"));
    const QIcon icon = Application::getAppIcon(
        QStringLiteral("ic_kelvra"), QStringLiteral("other"), QStringLiteral(".png"));
    setWindowIcon(icon);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(icon);

    // Must be set before setupUI(), which hands the text to the viewer. The two addresses are
    // filled in from the static functions, so the translated text holds only placeholders.
    m_text = tr("<p>There are several ways to help Kelvra: you can "
                "<a href=\"%1\" target=\"_blank\">make a donation</a>, help with the source "
                "code, or simply tell others about the browser.</p>"
                "<p>You can also meet the developers and other users on our chat server: "
                "<a href=\"%2\" target=\"_blank\">join us there</a>.</p>")
                 .arg(donationUrl().toString(), chatInviteUrl().toString());

    setupUI();
}

QUrl HelpUsDialog::donationUrl()
{
    return QUrl(QStringLiteral("https://www.kelvra.org/donate"));
}

QUrl HelpUsDialog::chatInviteUrl()
{
    return QUrl(QStringLiteral("https://discord.gg/kelvra"));
}

void HelpUsDialog::setupUI()
{
    setWindowTitle(tr("Help Us"));
    m_layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpus-text"));
    m_browser->setOpenLinks(true);
    // External opening is off so that links are not passed to the desktop's default browser; the
    // anchorClicked signal carries them to openLink() instead.
    m_browser->setOpenExternalLinks(false);
    // A default style sheet applies only to HTML set after it, so this has to come before
    // setHtml().
    m_browser->document()->setDefaultStyleSheet(QStringLiteral("a {color: rgb(0, 100, 255); }"));
    m_browser->setHtml(m_text);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    m_layout->addWidget(m_browser);
    m_layout->addWidget(m_buttons);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpUsDialog::openLink);
    connect(m_buttons, &QDialogButtonBox::clicked, this, &HelpUsDialog::close);
}

void HelpUsDialog::openLink(const QUrl &link)
{
    // Without an application object no tab is opened, and the click merely restores the text.
    if (Application *app = Application::instance())
        app->addNewTab(link);
    // The browser went to the link itself; show the text again.
    m_browser->setHtml(m_text);
}

} // namespace Kv
