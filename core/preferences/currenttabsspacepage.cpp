#include "preferences/currenttabsspacepage.h"

#include "window/tabwidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Kv {

CurrentTabsSpacePage::CurrentTabsSpacePage(TabWidget *tabWidget, QWidget *parent)
    : QWidget(parent)
    , m_tabWidget(tabWidget)
{
    setupUI();
    loadSettings();
}

void CurrentTabsSpacePage::setupUI()
{
    auto *layout = new QVBoxLayout(this);
    m_homeUrl = new QLineEdit(this);
    m_homeUrl->setPlaceholderText(tr("Enter url"));
    layout->addWidget(new QLabel(tr("Home page url for current tabs space"), this));
    layout->addWidget(m_homeUrl);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void CurrentTabsSpacePage::loadSettings()
{
    m_loadedText = m_tabWidget ? m_tabWidget->homeUrl().toString() : QString();
    m_homeUrl->setText(m_loadedText);
}

QString CurrentTabsSpacePage::homeAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // "scheme://..." of any case, and the schemes written without "//".
    static const QRegularExpression withScheme(
        QStringLiteral("^([a-z][a-z0-9+.-]*://|(about|data|file|mailto|view-source|kelvra):)"),
        QRegularExpression::CaseInsensitiveOption);
    if (withScheme.match(trimmed).hasMatch())
        return trimmed;
    return QStringLiteral("http://") + trimmed;
}

void CurrentTabsSpacePage::save()
{
    // An untouched field keeps the home page exactly as it is: rewriting it
    // would turn "about:blank" or an empty home into a broken address.
    const QString text = m_homeUrl->text();
    if (!m_tabWidget || text == m_loadedText)
        return;
    m_tabWidget->setHomeUrl(homeAddress(text));
    m_loadedText = m_tabWidget->homeUrl().toString();
    m_homeUrl->setText(m_loadedText);
}

} // namespace Kv
