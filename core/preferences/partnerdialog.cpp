#include "preferences/partnerdialog.h"

#include <QLabel>
#include <QPushButton>

namespace Kv {

PartnerDialog::PartnerDialog(QWidget *parent)
    : PagedDialog(parent)
{
    setWindowTitle(tr("Partners"));
    setPages(partnerImages(), partnerTexts());
    // Without partners only the note and the buttons are left: no room is
    // kept for a picture.
    if (pageCount() == 0) {
        imageLabel()->hide();
        resize(sizeHint());
    }
}

QStringList PartnerDialog::partnerImages()
{
    return {};
}

QStringList PartnerDialog::partnerTexts()
{
    return {};
}

void PartnerDialog::updateLabels()
{
    // Without partners there is no page to show, only a word about it.
    if (currentPage() < 0 || currentPage() >= pageCount()) {
        imageLabel()->clear();
        descriptionLabel()->setText(tr("There is no partner to present at the moment."));
        return;
    }
    PagedDialog::updateLabels();
}

void PartnerDialog::updateButtonTexts()
{
    previousButton()->setText(tr("Previous"));
    nextButton()->setText(tr("Next"));
}

} // namespace Kv
