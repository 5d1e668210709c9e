#include "web/html5permissionsnotification.h"

#include "app/application.h"
#include "utils/plaintext.h"
#include "web/html5permissionsmanager.h"

#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>

namespace Kv {

HTML5PermissionsNotification::HTML5PermissionsNotification(
    const QUrl &origin, QWebEnginePage *page, const QWebEnginePage::Feature &feature)
    : QWidget(nullptr)
    , m_origin(origin)
    , m_page(page)
    , m_feature(feature)
{
    setAutoFillBackground(true);
    setupUi();

    // The host is the page's own text: it is escaped before it goes into the
    // rich-text question.
    const QString host = origin.host(QUrl::FullyDecoded);
    const QString site = host.isEmpty()
        ? tr("This site")
        : QStringLiteral("<b>%1</b>").arg(PlainText::escaped(host));

    QString question;
    switch (feature) {
    case QWebEnginePage::Notifications:
        question = tr("Allow %1 to show desktop notifications?");
        break;
    case QWebEnginePage::Geolocation:
        question = tr("Allow %1 to locate your position?");
        break;
    case QWebEnginePage::MediaAudioCapture:
        question = tr("Allow %1 to use your microphone?");
        break;
    case QWebEnginePage::MediaVideoCapture:
        question = tr("Allow %1 to use your camera?");
        break;
    case QWebEnginePage::MediaAudioVideoCapture:
        question = tr("Allow %1 to use your microphone and camera?");
        break;
    case QWebEnginePage::MouseLock:
        question = tr("Allow %1 to hide your pointer?");
        break;
    default:
        break;
    }
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setText(question.arg(site));

    const QString icon = iconPath(feature);
    if (!icon.isEmpty())
        m_iconLabel->setPixmap(QPixmap(icon));

    connect(m_allow, &QPushButton::clicked, this, &HTML5PermissionsNotification::grantPermissions);
    connect(m_deny, &QPushButton::clicked, this, &HTML5PermissionsNotification::denyPermissions);
}

QString HTML5PermissionsNotification::iconPath(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return QStringLiteral(":icons/other/notification.png");
    case QWebEnginePage::Geolocation:
        return QStringLiteral(":icons/other/geolocation.png");
    case QWebEnginePage::MediaAudioCapture:
        return QStringLiteral(":icons/other/audiocapture.png");
    case QWebEnginePage::MediaVideoCapture:
        return QStringLiteral(":icons/other/webcam.png");
    case QWebEnginePage::MouseLock:
        return QStringLiteral(":icons/other/mouselock.png");
    default:
        // The icon set has no picture of its own for microphone and camera.
        return QString();
    }
}

QString HTML5PermissionsNotification::questionText() const
{
    return m_textLabel->text();
}

void HTML5PermissionsNotification::setupUi()
{
    setObjectName(QStringLiteral("HTML5PermissionsNotification"));
    // The theme paints the bar by its name.
    setAttribute(Qt::WA_StyledBackground);
    resize(820, 34);
    setMaximumHeight(34);

    m_layout = new QHBoxLayout(this);
    const int left = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int right = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    m_layout->setContentsMargins(left, 0, right, 0);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setMinimumSize(24, 24);
    m_iconLabel->setMaximumSize(24, 24);
    m_iconLabel->setScaledContents(true);

    m_textLabel = new QLabel(this);
    m_spacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_remember = new QCheckBox(tr("Remember"), this);
    m_allow = new QPushButton(tr("Allow"), this);
    m_deny = new QPushButton(tr("Deny"), this);

    m_layout->addWidget(m_iconLabel);
    m_layout->addWidget(m_textLabel);
    m_layout->addItem(m_spacer);
    m_layout->addWidget(m_remember);
    m_layout->addWidget(m_allow);
    m_layout->addWidget(m_deny);
}

void HTML5PermissionsNotification::grantPermissions()
{
    if (!m_page)
        return;

    // The page hears the answer only once the bar is hidden and the choice is
    // saved: the pointer is moved first for pointer lock.
    QTimer::singleShot(0, this, [this] {
        if (!m_page)
            return;
        if (m_feature == QWebEnginePage::MouseLock) {
            if (QWidget *view = m_page->view())
                QCursor::setPos(view->mapToGlobal(view->rect().center()));
        }
        m_page->setFeaturePermission(m_origin, m_feature, QWebEnginePage::PermissionGrantedByUser);
    });

    if (m_remember->isChecked()) {
        if (Application *app = Application::instance())
            app->permissionsManager()->rememberPermissions(
                m_origin, m_feature, QWebEnginePage::PermissionGrantedByUser);
    }
    hide();
}

void HTML5PermissionsNotification::denyPermissions()
{
    if (!m_page)
        return;

    m_page->setFeaturePermission(m_origin, m_feature, QWebEnginePage::PermissionDeniedByUser);

    if (m_remember->isChecked()) {
        if (Application *app = Application::instance())
            app->permissionsManager()->rememberPermissions(
                m_origin, m_feature, QWebEnginePage::PermissionDeniedByUser);
    }
    hide();
}

} // namespace Kv
