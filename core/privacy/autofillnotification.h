#pragma once

#include "kelvracore_export.h"
#include "privacy/pageformdata.h"
#include "privacy/passwordentry.h"

#include <QUrl>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace Kv {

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

protected:
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    void update();
    void remember();
    void never();

private:
    // One row of icon, question and buttons while the question fits beside
    // the buttons in the bar's height; else the buttons go to a row below.
    void arrange(int width);

    QGridLayout *m_layout;
    QHBoxLayout *m_buttons;
    QLabel *m_iconLabel;
    QLabel *m_textLabel;
    int m_rows = 0;
    QUrl m_frameUrl;
    PageFormData m_formData;
    PasswordEntry m_updateData;
};

} // namespace Kv
