#include "web/webinspector.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace Kv {

WebInspector::WebInspector(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("web-inspector"));
    setMinimumHeight(80);
    setupUI();
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

QSize WebInspector::minimumSizeHint() const
{
    return QWidget::minimumSizeHint().shrunkBy(contentsMargins()).expandedTo(QSize(0, 0));
}

WebInspector::~WebInspector()
{
    // A page that goes answers its scripts still waiting; the answer to the
    // set-up check reads this object, so the pages go while it is whole.
    delete m_inspectorView;
}

void WebInspector::setupUI()
{
    m_layout = new QVBoxLayout(this);
    m_closeButton = new QPushButton(QStringLiteral("X"), this);
    m_closeButton->setObjectName(QStringLiteral("web-inspector-btn-close"));
    m_inspectorView = new QWebEngineView(this);
    m_layout->addWidget(m_closeButton);
    m_layout->addWidget(m_inspectorView);
    m_layout->setAlignment(m_closeButton, Qt::AlignRight);
    connect(m_inspectorView, &QWebEngineView::loadFinished, this, &WebInspector::leaveScreencast);
}

void WebInspector::leaveScreencast(bool loaded)
{
    if (!loaded || m_screencastChecked)
        return;
    m_screencastChecked = true;
    checkScreencast();
}

void WebInspector::checkScreencast()
{
    // Runs in the inspector's own page, which the engine serves; nothing of
    // the inspected page goes into it. The inspector sets itself up after
    // its page has loaded, so it is asked again until it is up. Turned off,
    // the mirror stays off for the profile: the inspector keeps the setting.
    static const QString script = QStringLiteral(
        "(function() {"
        "  if (typeof Screencast === 'undefined' || !Screencast.ScreencastApp"
        "      || !Screencast.ScreencastApp._instance)"
        "    return 'waiting';"
        "  var app = Screencast.ScreencastApp._instance();"
        "  if (!app._rootSplitWidget)"
        "    return 'waiting';"
        "  if (!app._enabledSetting || !app._enabledSetting.get()"
        "      || !app._onScreencastEnabledChanged)"
        "    return 'kept';"
        "  app._enabledSetting.set(false);"
        "  app._onScreencastEnabledChanged();"
        "  return 'changed';"
        "})()");
    // At most ten seconds: an inspector that never sets up is left as it is.
    constexpr int maximumTries = 100;
    constexpr int retryDelay = 100;

    QPointer<WebInspector> self = this;
    m_inspectorView->page()->runJavaScript(script, [self](const QVariant &result) {
        if (!self)
            return;
        if (result.toString() == QLatin1String("waiting")
            && ++self->m_screencastTries < maximumTries)
            QTimer::singleShot(retryDelay, self, &WebInspector::checkScreencast);
    });
}

void WebInspector::setView(QWebEngineView *view, bool inspectElement)
{
    m_view = view;
    if (!view)
        return;
    // The view's own page would be made on the engine's default profile,
    // which keeps its storage in the user's profile folder: a private
    // window's inspector must not open (and lock) those files, so the
    // inspector always lives on the profile of the page it inspects.
    QWebEngineProfile *profile = view->page()->profile();
    if (!m_inspectorPage || m_inspectorPage->profile() != profile) {
        auto *page = new QWebEnginePage(profile, m_inspectorView);
        // The developer tools keep their own settings in local storage,
        // which a private profile holds in memory only.
        page->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
        m_inspectorView->setPage(page);
        delete m_inspectorPage;
        m_inspectorPage = page;
    }
    m_inspectorPage->setInspectedPage(view->page());
    if (inspectElement)
        view->triggerPageAction(QWebEnginePage::InspectElement, false);
}

} // namespace Kv
