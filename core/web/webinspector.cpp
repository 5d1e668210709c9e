#include "web/webinspector.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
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
    m_inspectorView->page()->setInspectedPage(view->page());
    if (inspectElement)
        view->triggerPageAction(QWebEnginePage::InspectElement, false);
}

} // namespace Kv
