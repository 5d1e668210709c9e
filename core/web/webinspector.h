#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;
class QWebEnginePage;
class QWebEngineView;

namespace Kv {

// The developer-tools pane of a tab: a close button above a view whose page
// is the engine's inspector of the tab's page. It deletes itself when closed.
class KELVRA_CORE_EXPORT WebInspector : public QWidget
{
    Q_OBJECT

public:
    explicit WebInspector(QWidget *parent = nullptr);

    // Inspects the view's page; with `inspectElement` the inspector opens on
    // the element of the view's last context menu.
    void setView(QWebEngineView *view, bool inspectElement = false);

    QWebEngineView *inspectorView() const { return m_inspectorView; }

private:
    void setupUI();

    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_closeButton = nullptr;
    QWebEngineView *m_inspectorView = nullptr;
    QWebEngineView *m_view = nullptr;
    QPointer<QWebEnginePage> m_inspectorPage;
};

} // namespace Kv
