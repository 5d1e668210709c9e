#pragma once

#include "kelvracore_export.h"
#include "privacy/pageformdata.h"
#include "privacy/passwordentry.h"

#include <QUrl>
#include <QWidget>

class QLabel;

namespace Kv {

class QuestionBarLayout;

// The bar across the top of a tab that asks what to do with a login just
// submitted on the page: remember it, update the stored password, never save
// logins for the site, or not now. Nothing is stored until a button says so.
class KELVRA_CORE_EXPORT AutoFillNotification : public QWidget
{
    Q_OBJECT

public:
    AutoFillNotification(
        const QUrl &frameUrl, const PageFormData &formData, const PasswordEntry &updateData);
    ~AutoFillNotification() override;

private Q_SLOTS:
    void update();
    void remember();
    void never();

private:
    QuestionBarLayout *m_layout;
    QLabel *m_iconLabel;
    QLabel *m_textLabel;
    QUrl m_frameUrl;
    PageFormData m_formData;
    PasswordEntry m_updateData;
};

} // namespace Kv
