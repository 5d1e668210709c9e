#include "privacy/autofillnotification.h"

#include "app/application.h"
#include "privacy/autofill.h"
#include "utils/plaintext.h"
#include "web/questionbarlayout.h"
#include "web/questionlabel.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace Kv {

namespace {

// The bar's height while it holds one line.
constexpr int lineHeight = 64;

AutoFill *autoFill()
{
    Application *app = Application::instance();
    return app ? app->autoFill() : nullptr;
}

} // namespace

AutoFillNotification::AutoFillNotification(
    const QUrl &frameUrl, const PageFormData &formData, const PasswordEntry &updateData)
    : m_frameUrl(frameUrl)
    , m_formData(formData)
    , m_updateData(updateData)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("autofill-notification"));
    // The theme paints the bar by its name.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setFixedHeight(lineHeight);

    m_layout = new QuestionBarLayout(this);
    m_layout->setSpacing(3);
    m_layout->setLineHeight(lineHeight);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(QIcon(QStringLiteral(":/icons/other/login.png")).pixmap(32, 32));

    // The question wraps, a long user or host name broken where it must, so
    // that a narrow tab still shows it whole and the buttons beside or below
    // it keep their full width.
    m_textLabel = new QuestionLabel(this);
    m_textLabel->setTextFormat(Qt::RichText);

    auto *updateButton = new QPushButton(tr("Update"), this);
    auto *rememberButton = new QPushButton(tr("Remember"), this);
    auto *neverButton = new QPushButton(tr("Never For This Site"), this);
    auto *notNowButton = new QPushButton(tr("Not Now"), this);
    m_layout->setIcon(m_iconLabel);
    m_layout->setQuestion(m_textLabel);
    m_layout->addControl(updateButton);
    m_layout->addControl(rememberButton);
    m_layout->addControl(neverButton);
    m_layout->addControl(notNowButton);

    // The user name and the host come from the page: they are shown as
    // text, never read as markup.
    QString hostPart;
    if (!m_frameUrl.host().isEmpty())
        hostPart = tr("on %1").arg(PlainText::escaped(m_frameUrl.host(QUrl::FullyDecoded)));
    QString userPart;
    if (!m_formData.username.isEmpty())
        userPart = tr("for <b>%1</b>").arg(PlainText::escaped(m_formData.username));

    // The login name and the whole origin, also when the question names no
    // site or a narrow tab breaks the names.
    if (!m_frameUrl.host().isEmpty()) {
        const QUrl origin = m_frameUrl.adjusted(
            QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        QString tip = tr("on %1").arg(PlainText::escaped(origin.toString()));
        if (!userPart.isEmpty())
            tip.prepend(userPart + QLatin1Char(' '));
        // The paragraph makes the tool tip rich text, so what the names hold
        // shows as the characters they are.
        m_textLabel->setToolTip(QStringLiteral("<p>%1</p>").arg(tip));
    }

    if (!m_updateData.password.isEmpty() && !m_updateData.host.isEmpty()) {
        m_textLabel->setText(tr("Do you want Kelvra to update saved password %1?").arg(userPart));
        rememberButton->hide();
        neverButton->hide();
    } else {
        m_textLabel->setText(
            tr("Do you want Kelvra to remember the password %1 %2?").arg(userPart, hostPart));
        updateButton->hide();
    }

    connect(updateButton, &QPushButton::clicked, this, &AutoFillNotification::update);
    connect(rememberButton, &QPushButton::clicked, this, &AutoFillNotification::remember);
    connect(neverButton, &QPushButton::clicked, this, &AutoFillNotification::never);
    connect(notNowButton, &QPushButton::clicked, this, &QWidget::hide);
}

AutoFillNotification::~AutoFillNotification() = default;

void AutoFillNotification::update()
{
    if (AutoFill *service = autoFill())
        service->updateEntry(m_updateData);
    hide();
}

void AutoFillNotification::remember()
{
    if (AutoFill *service = autoFill())
        service->addEntry(m_frameUrl, m_formData);
    hide();
}

void AutoFillNotification::never()
{
    if (AutoFill *service = autoFill())
        service->blockStoringForUrl(m_frameUrl);
    hide();
}

} // namespace Kv
