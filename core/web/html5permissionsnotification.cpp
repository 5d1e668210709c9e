#include "web/html5permissionsnotification.h"

#include "app/application.h"
#include "utils/plaintext.h"
#include "web/html5permissionsmanager.h"
#include "web/questionbarlayout.h"
#include "web/questionlabel.h"

#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// The bar's height while it holds one line.
constexpr int lineHeight = 34;

} // namespace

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
    // However the question breaks the host in a narrow tab, the whole origin
    // is a pointer's rest away.
    if (!host.isEmpty())
        m_textLabel->setToolTip(PlainText::toolTip(origin.adjusted(QUrl::RemovePath).toString()));

    const QString icon = iconPath(feature);
    if (!icon.isEmpty())
        m_iconLabel->setPixmap(QPixmap(icon));

    connect(m_allow, &QPushButton::clicked, this, &HTML5PermissionsNotification::grantPermissions);
    connect(m_deny, &QPushButton::clicked, this, &HTML5PermissionsNotification::denyPermissions);

    // A question nobody can answer any more goes: its page went, or went on
    // to another site.
    if (page) {
        m_site = page->url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
            | QUrl::RemoveUserInfo);
        connect(page, &QObject::destroyed, this, &QObject::deleteLater);
        connect(page, &QWebEnginePage::urlChanged, this, &HTML5PermissionsNotification::pageUrlChanged);
    }
}

bool HTML5PermissionsNotification::asks(
    const QWebEnginePage *page, const QUrl &origin, QWebEnginePage::Feature feature) const
{
    return m_page && m_page == page && m_origin == origin && m_feature == feature;
}

void HTML5PermissionsNotification::pageUrlChanged(const QUrl &url)
{
    const QUrl site = url.adjusted(
        QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // Until the first load commits the page has no site yet.
    if (m_site.isEmpty() || m_site == QUrl(QStringLiteral("about:blank"))) {
        m_site = site;
        return;
    }
    if (site != m_site)
        deleteLater();
}

void HTML5PermissionsNotification::answered()
{
    hide();
    deleteLater();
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
    resize(820, lineHeight);

    m_layout = new QuestionBarLayout(this);
    const int left = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int right = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    m_layout->setContentsMargins(left, 0, right, 0);
    m_layout->setLineHeight(lineHeight);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setMinimumSize(24, 24);
    m_iconLabel->setMaximumSize(24, 24);
    m_iconLabel->setScaledContents(true);

    // In a narrow tab the question wraps, a long host broken where it must,
    // and the controls go below it, so that the question can be read and
    // answered whole.
    m_textLabel = new QuestionLabel(this);
    m_remember = new QCheckBox(tr("Remember"), this);
    m_allow = new QPushButton(tr("Allow"), this);
    m_deny = new QPushButton(tr("Deny"), this);

    m_layout->setIcon(m_iconLabel);
    m_layout->setQuestion(m_textLabel);
    m_layout->addControl(m_remember);
    m_layout->addControl(m_allow);
    m_layout->addControl(m_deny);
    setFixedHeight(lineHeight);
}

void HTML5PermissionsNotification::grantPermissions()
{
    if (!m_page)
        return;

    // The page hears the answer only once the bar is hidden and the choice is
    // saved: the pointer is moved first for pointer lock. The bar itself is
    // gone by then, so the answer lives with the page.
    QWebEnginePage *page = m_page;
    QTimer::singleShot(0, page, [page, origin = m_origin, feature = m_feature] {
        if (feature == QWebEnginePage::MouseLock) {
            if (QWidget *view = page->view())
                QCursor::setPos(view->mapToGlobal(view->rect().center()));
        }
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionGrantedByUser);
    });

    if (m_remember->isChecked()) {
        if (Application *app = Application::instance())
            app->permissionsManager()->rememberPermissions(
                m_origin, m_feature, QWebEnginePage::PermissionGrantedByUser);
    }
    answered();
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
    answered();
}

} // namespace Kv
