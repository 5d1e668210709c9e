/*
 * Builds a popup with one button per named login and, on a click, runs that login's fill script in
 * the view's page and closes. A button carries only an index into m_data, so loginToPage finds the
 * entry through the button that sent the click.
 */
#include "privacy/autofillwidget.h"

#include "privacy/autofill.h"
#include "utils/plaintext.h"
#include "web/webpage.h"
#include "web/webview.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWebEngineScript>

namespace Kv {

AutoFillWidget::AutoFillWidget(WebView *view, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_view(view)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setLineWidth(1);
    setMidLineWidth(2);

    auto *mainLayout = new QGridLayout(this);
    auto *titleLayout = new QGridLayout;
    titleLayout->addWidget(new QLabel(tr("Login as:"), this), 0, 0);
    m_buttonsLayout = new QGridLayout;
    mainLayout->addLayout(titleLayout, 0, 0);
    mainLayout->addLayout(m_buttonsLayout, 1, 0);
}

void AutoFillWidget::setFormData(const QVector<PasswordEntry> &data)
{
    m_data = data;

    // The index counts entries, not buttons: user names "a", "" and "b" give two buttons carrying
    // 0 and 2, so m_data.at(index) still finds the right login.
    for (int i = 0; i < m_data.count(); ++i) {
        const PasswordEntry &entry = m_data.at(i);
        if (entry.username.isEmpty())
            continue;

        auto *button = new QPushButton(this);
        button->setIcon(QIcon(QStringLiteral(":/icons/other/login.png")));
        button->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold;"));
        button->setText(PlainText::menuText(entry.username));
        button->setFlat(true);
        button->setProperty("data-index", i);
        m_buttonsLayout->addWidget(button, i, 0);
        connect(button, &QPushButton::clicked, this, &AutoFillWidget::loginToPage);
    }
}

void AutoFillWidget::showAt(QWidget *widget)
{
    if (!widget || !widget->parentWidget())
        return;
    QWidget *anchor = widget->parentWidget();

    layout()->invalidate();
    layout()->activate();

    QPoint position = anchor->mapToGlobal(QPoint(0, 0));
    // Lines up the right edges: an anchor at x 100 that is 300 wide and a popup width of 200 give
    // x = 100 + 300 - 200 = 200.
    if (m_alignment == Qt::AlignRight)
        position.setX(position.x() + anchor->width() - width());
    position.setY(position.y() + anchor->height());

    move(position);
    show();
}

void AutoFillWidget::loginToPage()
{
    // The view is held by a QPointer, which turns null if the tab's view is destroyed while the
    // popup is open.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || !m_view)
        return;

    bool ok = false;
    const int index = button->property("data-index").toInt(&ok);
    if (ok && index >= 0 && index < m_data.count()) {
        if (WebPage *page = m_view->page())
            page->runJavaScript(
                AutoFill::fillScript(m_data.at(index).data), QWebEngineScript::ApplicationWorld);
    }
    close();
}

} // namespace Kv
