/*
 * Builds the pages of the about dialog and names its two buttons after the page they lead to.
 */
#include "preferences/aboutdialog.h"

#include "app/application.h"
#include "preferences/partnerdialog.h"

#include <QPushButton>

namespace Kv {

AboutDialog::AboutDialog(QWidget *parent)
    : PagedDialog(parent)
{
    setObjectName(QStringLiteral("about-dialog"));
    setWindowTitle(tr("About Kelvra"));

    const QString about
        = tr("<p><b>Kelvra %1 (Qt %2)</b></p>"
             "<p>Kelvra is a web browser built around tab spaces: every window holds a "
             "grid of independent tab areas, each with its own tabs, home page, side "
             "bar and closed tabs, so that several tasks live side by side.</p>"
             "<p>Made by the Kelvra developers and contributors, on the Qt toolkit and "
             "its web engine.</p>"
             "<p>Contact: through the project's chat server (main menu, Discord "
             "Server).</p>")
              .arg(Application::currentVersion, QString::fromLatin1(qVersion()));
    // Both lists begin with the browser's own entry, which makes it page 0 and the first partner
    // page 1; updateButtonTexts relies on these positions.
    setPages(QStringList(QStringLiteral(":icons/other/aboutkelvra.png"))
            + PartnerDialog::partnerImages(),
        QStringList(about) + PartnerDialog::partnerTexts());
}

// On page 0 the next button leads to the partners, and on page 1 the previous button leads back to
// the browser's page. From page 2 on, both carry the plain texts.
void AboutDialog::updateButtonTexts()
{
    nextButton()->setText(currentPage() == 0 ? tr("Our partners") : tr("Next"));
    previousButton()->setText(currentPage() == 1 ? tr("What's Kelvra") : tr("Previous"));
}

} // namespace Kv
