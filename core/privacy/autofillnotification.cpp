#include "privacy/autofillnotification.h"

#include "app/application.h"
#include "privacy/autofill.h"
#include "utils/plaintext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace Kv {

namespace {

// The bar's height while it holds a single row.
constexpr int rowHeight = 64;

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
    setFixedHeight(rowHeight);

    m_layout = new QGridLayout(this);
    m_layout->setHorizontalSpacing(3);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(QIcon(QStringLiteral(":/icons/other/login.png")).pixmap(32, 32));

    // The question wraps, so that a narrow tab still shows it whole and the
    // buttons beside or below it keep their full width.
    m_textLabel = new QLabel(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_textLabel->setSizePolicy(policy);
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setWordWrap(true);
    // The bar is never wider than its buttons ask: the question takes the
    // width left, and wraps.
    m_textLabel->setMinimumWidth(1);

    auto *updateButton = new QPushButton(tr("Update"), this);
    auto *rememberButton = new QPushButton(tr("Remember"), this);
    auto *neverButton = new QPushButton(tr("Never For This Site"), this);
    auto *notNowButton = new QPushButton(tr("Not Now"), this);
    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(updateButton);
    m_buttons->addWidget(rememberButton);
    m_buttons->addWidget(neverButton);
    m_buttons->addWidget(notNowButton);

    // The user name and the host come from the page: they are shown as
    // text, never read as markup.
    QString hostPart;
    if (!m_frameUrl.host().isEmpty())
        hostPart = tr("on %1").arg(PlainText::escaped(m_frameUrl.host(QUrl::FullyDecoded)));
    QString userPart;
    if (!m_formData.username.isEmpty())
        userPart = tr("for <b>%1</b>").arg(PlainText::escaped(m_formData.username));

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

    arrange(QWIDGETSIZE_MAX);
}

AutoFillNotification::~AutoFillNotification() = default;

void AutoFillNotification::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

void AutoFillNotification::arrange(int width)
{
    const QMargins margins = m_layout->contentsMargins();
    const int spacing = m_layout->horizontalSpacing();
    const int textWidth = width - margins.left() - margins.right() - 2 * spacing
        - m_iconLabel->sizeHint().width() - m_buttons->sizeHint().width();
    const int textHeight = rowHeight - margins.top() - margins.bottom();
    const int rows
        = textWidth > 0 && m_textLabel->heightForWidth(textWidth) <= textHeight ? 1 : 2;

    if (rows != m_rows) {
        m_rows = rows;
        m_layout->removeWidget(m_iconLabel);
        m_layout->removeWidget(m_textLabel);
        m_layout->removeItem(m_buttons);
        // Taken out, the row of buttons has no parent layout until it is
        // put back.
        m_buttons->setParent(nullptr);
        if (rows == 1) {
            m_layout->addWidget(m_iconLabel, 0, 0);
            m_layout->addWidget(m_textLabel, 0, 1);
            m_layout->addLayout(m_buttons, 0, 2);
        } else {
            m_layout->addWidget(m_iconLabel, 0, 0);
            m_layout->addWidget(m_textLabel, 0, 1, 1, 2);
            m_layout->addLayout(m_buttons, 1, 0, 1, 3, Qt::AlignRight);
        }
        m_layout->setColumnStretch(1, 1);
    }
    const int height
        = rows == 1 ? rowHeight : qMax(rowHeight, m_layout->totalHeightForWidth(width));
    if (height != this->height())
        setFixedHeight(height);
}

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
