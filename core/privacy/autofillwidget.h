#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordentry.h"

#include <QFrame>
#include <QPointer>
#include <QVector>

class QGridLayout;

namespace Kv {

class WebView;

// The popup under the key icon, headed "Login as:", with one button per
// stored login; choosing one fills it into the view's page. Deletes itself
// when closed.
class KELVRA_CORE_EXPORT AutoFillWidget : public QFrame
{
    Q_OBJECT

public:
    AutoFillWidget(WebView *view, QWidget *parent = nullptr);

    void setFormData(const QVector<PasswordEntry> &data);
    // Shows the popup under the parent widget of `widget`.
    void showAt(QWidget *widget);
    void setPopupAlignement(Qt::Alignment alignment) { m_alignment = alignment; }

private Q_SLOTS:
    void loginToPage();

private:
    QPointer<WebView> m_view;
    QVector<PasswordEntry> m_data;
    Qt::Alignment m_alignment = Qt::AlignRight;
    QGridLayout *m_buttonsLayout = nullptr;
};

} // namespace Kv
