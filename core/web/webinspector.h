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
    ~WebInspector() override;

    // Inspects the view's page; with `inspectElement` the inspector opens on
    // the element of the view's last context menu.
    void setView(QWebEngineView *view, bool inspectElement = false);

    QWebEngineView *inspectorView() const { return m_inspectorView; }

    // The margins that keep it clear of the floating button are taken from
    // the pane, never asked of the grid.
    QSize minimumSizeHint() const override;

private:
    void setupUI();
    // The engine serves its inspector in the form made for remote targets,
    // which starts by mirroring the page in a device frame beside a narrow
    // elements pane. Once loaded, the mirror is turned off; the inspector
    // keeps that choice with its own settings.
    void leaveScreencast(bool loaded);
    void checkScreencast();

    bool m_screencastChecked = false;
    int m_screencastTries = 0;

    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_closeButton = nullptr;
    QWebEngineView *m_inspectorView = nullptr;
    QWebEngineView *m_view = nullptr;
    QPointer<QWebEnginePage> m_inspectorPage;
};

} // namespace Kv
