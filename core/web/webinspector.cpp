#include "web/webinspector.h"

#include <QPushButton>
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

void WebInspector::setupUI()
{
    m_layout = new QVBoxLayout(this);
    m_closeButton = new QPushButton(QStringLiteral("X"), this);
    m_closeButton->setObjectName(QStringLiteral("web-inspector-btn-close"));
    m_inspectorView = new QWebEngineView(this);
    m_layout->addWidget(m_closeButton);
    m_layout->addWidget(m_inspectorView);
    m_layout->setAlignment(m_closeButton, Qt::AlignRight);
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
