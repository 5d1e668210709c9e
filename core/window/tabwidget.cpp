#include "window/tabwidget.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace Kv {

TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("tabwidget"));
    setDocumentMode(true);
    setTabsClosable(true);
    setMovable(true);
    connect(this, &QTabWidget::tabCloseRequested, this, &TabWidget::closeTab);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWebEngineView *v = view(index))
            emit currentTitleChanged(v->title());
    });
}

void TabWidget::setHomeUrl(const QString &url)
{
    m_homeUrl = QUrl(url);
}

int TabWidget::addView(const LoadRequest &request, const Application::NewTabTypeFlags &type, bool, bool)
{
    auto *view = new QWebEngineView(this);
    if (Application *app = Application::instance(); app && app->webProfile())
        view->setPage(new QWebEnginePage(app->webProfile(), view));

    const int position = type.testFlag(Application::AppendAtEnd) || currentIndex() < 0 ? count() : currentIndex() + 1;
    const int index = insertTab(position, view, tr("New Tab"));

    connect(view, &QWebEngineView::titleChanged, this, [this, view](const QString &title) { updateTitle(view, title); });
    connect(view, &QWebEngineView::iconChanged, this, [this, view](const QIcon &icon) {
        const int i = indexOf(view);
        if (i >= 0)
            setTabIcon(i, icon);
    });

    QUrl url = request.url();
    if (url.isEmpty() && !type.testFlag(Application::KeepEmptyUrl))
        url = type == Application::NewTabTypeFlags(25) ? QUrl(QStringLiteral("about:blank")) : m_homeUrl;
    if (!url.isEmpty())
        view->load(url);

    if (type.testFlag(Application::SelectTab))
        setCurrentIndex(index);
    return index;
}

QWebEngineView *TabWidget::view(int index) const
{
    return qobject_cast<QWebEngineView *>(index < 0 ? currentWidget() : widget(index));
}

void TabWidget::loadInCurrentTab(const QUrl &url)
{
    if (QWebEngineView *v = view())
        v->load(url);
    else
        addView(LoadRequest(url), Application::SelectTab);
    if (QWebEngineView *v = view())
        v->setFocus();
}

void TabWidget::closeTab(int index)
{
    QWidget *page = index < 0 ? currentWidget() : widget(index);
    if (!page)
        return;
    removeTab(indexOf(page));
    page->deleteLater();
}

void TabWidget::updateTitle(QWebEngineView *view, const QString &title)
{
    const int i = indexOf(view);
    if (i < 0)
        return;
    const QString text = title.isEmpty() ? view->url().toString(QUrl::RemoveFragment) : title;
    setTabText(i, QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
    setTabToolTip(i, text);
    if (i == currentIndex())
        emit currentTitleChanged(text);
}

} // namespace Kv
