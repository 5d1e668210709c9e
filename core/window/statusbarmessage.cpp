/*
 * Puts a short message at the bottom of a browser window and takes it away again. Each call looks
 * up the window of the tab space and tests its status bar: a visible bar gets the text, otherwise
 * a label is sized, placed over the current page and shown.
 */
#include "window/statusbarmessage.h"

#include "utils/plaintext.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"
#include "window/tiplabel.h"

#include <QApplication>
#include <QCursor>
#include <QStatusBar>

namespace Kv {

StatusBarMessage::StatusBarMessage(TabWidget *tabWidget)
    : m_tabWidget(tabWidget)
    , m_statusBarText(new TipLabel(tabWidget))
{
}

// The label is a child of the tab space and goes with it.
StatusBarMessage::~StatusBarMessage() = default;

void StatusBarMessage::showMessage(const QString &message)
{
    BrowserWindow *window = m_tabWidget->browserWindow();
    if (!window)
        return;

    if (window->statusBar()->isVisible()) {
        // U+202A keeps a left-to-right address in order in a right-to-left layout.
        const QString text = message.isRightToLeft() ? message : QChar(0x202a) + message;
        window->statusBar()->showMessage(PlainText::bounded(text));
        return;
    }

    WebTab *tab = m_tabWidget->weTab();
    // The label appears only over the active window, so a window in the background does not raise
    // one.
    if (!tab || QApplication::activeWindow() != window)
        return;

    TabbedWebView *view = tab->webView();
    // The text and the width limit come before the resize, which depends on both.
    PlainText::setLabelText(m_statusBarText, message);
    m_statusBarText->setMaximumWidth(view->width());
    m_statusBarText->resize(m_statusBarText->sizeHint());

    QPoint position(0, view->height() - m_statusBarText->height());
    // Compared in global coordinates, as the cursor position is. In a view 600 high a label of 20
    // sits at y 580, or at 560 if the pointer is there.
    const QRect rect(view->mapToGlobal(position), m_statusBarText->size());
    // Never under the pointer.
    if (rect.contains(QCursor::pos()))
        position.setY(position.y() - m_statusBarText->height());

    m_statusBarText->move(view->mapToGlobal(position));
    m_statusBarText->show(view);
}

void StatusBarMessage::clearMessage()
{
    BrowserWindow *window = m_tabWidget->browserWindow();
    if (window && window->statusBar()->isVisible())
        window->statusBar()->showMessage(QString());
    else
        m_statusBarText->hideDelayed();
}

} // namespace Kv
