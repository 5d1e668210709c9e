#pragma once

#include "kelvracore_export.h"
#include "preferences/pageddialog.h"

namespace Kv {

// "About Kelvra": a page on the browser, its version and the Qt version it
// runs on, followed by the partners' pages. Shown as a tab of a tab space.
class KELVRA_CORE_EXPORT AboutDialog : public PagedDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);

protected:
    void updateButtonTexts() override;
};

} // namespace Kv
