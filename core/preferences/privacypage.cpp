/*
 * Lays out three buttons that open separate windows and one check box that is a setting of the
 * page itself. The windows open straight from the click slots and have no part in save(). The Do
 * Not Track box is read once at construction and has no slot, so ticking it changes nothing stored
 * until save() writes it.
 */
#include "preferences/privacypage.h"

#include "app/settings.h"
#include "preferences/jsoptions.h"
#include "privacy/cookiemanager.h"
#include "web/html5permissionsdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace Kv {

namespace {

const QString s_doNotTrackKey = QStringLiteral("Web-Settings/DoNotTrack");

} // namespace

PrivacyPage::PrivacyPage(QWidget *parent)
    : QWidget(parent)
{
    setupUI();
    loadSettings();
    connect(m_cookieManager, &QPushButton::clicked, this, &PrivacyPage::showCookieManager);
    connect(m_jsOptions, &QPushButton::clicked, this, &PrivacyPage::showJSOptions);
    connect(m_permissions, &QPushButton::clicked, this, &PrivacyPage::showHTML5Permissions);
}

void PrivacyPage::setupUI()
{
    auto *grid = new QGridLayout(this);
    // The fixed size policy keeps a button at its size hint; otherwise it would stretch across
    // column 3, which the expanding spacer in row 0 widens.
    const auto fixedButton = [this](const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return button;
    };

    grid->addWidget(new QLabel(tr("<b>Cookies</b>"), this), 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(new QLabel(tr("Manage Cookies"), this), 1, 0, 1, 3);
    m_cookieManager = fixedButton(tr("Cookies Manager"));
    grid->addWidget(m_cookieManager, 1, 3);

    grid->addWidget(new QLabel(tr("<b>JavaScript</b>"), this), 2, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Manage JavaScript privacy options"), this), 3, 0, 1, 3);
    m_jsOptions = fixedButton(tr("JavaScript options"));
    grid->addWidget(m_jsOptions, 3, 3);

    grid->addWidget(new QLabel(tr("<b>HTML5 Permissions</b>"), this), 4, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Manage HTML5 permissions"), this), 5, 0, 1, 3);
    m_permissions = fixedButton(tr("HTML5 Permissions"));
    grid->addWidget(m_permissions, 5, 3);

    grid->addWidget(new QLabel(tr("<b>Other</b>"), this), 6, 0, 1, 4);
    // Indents the check box by 20 pixels: the spacer fills column 0 and the box starts in column
    // 1.
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 7, 0);
    m_doNotTrack = new QCheckBox(tr("Send Do Not Track header to servers"), this);
    grid->addWidget(m_doNotTrack, 7, 1, 1, 3);
    // Row 8 takes the spare height, so the rows above stay together at the top of a tall page.
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 0, 1, 4);
}

void PrivacyPage::loadSettings()
{
    Settings settings;
    // Without a stored value the box starts unticked, and a later save() then writes that false
    // explicitly.
    m_doNotTrack->setChecked(settings.value(s_doNotTrackKey, false).toBool());
}

void PrivacyPage::save()
{
    Settings settings;
    settings.setValue(s_doNotTrackKey, m_doNotTrack->isChecked());
}

void PrivacyPage::showCookieManager()
{
    // A static call: the page creates no window here and keeps no pointer to one.
    CookieManager::showManager();
}

void PrivacyPage::showJSOptions()
{
    auto *options = new JSOptions(this);
    options->show();
}

void PrivacyPage::showHTML5Permissions()
{
    auto *dialog = new HTML5PermissionsDialog(this);
    // Each click builds a new dialog, and show() returns without waiting for it, so the dialog has
    // to delete itself when closed; otherwise closed ones would pile up for as long as the page
    // lives.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace Kv
