#pragma once

#include "kelvracore_export.h"
#include "preferences/pageddialog.h"

namespace Kv {

// The browser's partners, one page each (a picture above a rich text),
// leafed through with Previous and Next. Shown as a tab of a tab space.
class KELVRA_CORE_EXPORT PartnerDialog : public PagedDialog
{
    Q_OBJECT

public:
    explicit PartnerDialog(QWidget *parent = nullptr);

    // The pages of the partners: image resource paths and rich texts, in
    // order (both empty while the browser has no partner to present).
    static QStringList partnerImages();
    static QStringList partnerTexts();

protected:
    void updateLabels() override;
    void updateButtonTexts() override;
};

} // namespace Kv
