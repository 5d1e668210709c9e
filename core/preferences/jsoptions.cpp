/*
 * Edits three permissions for page scripts, all kept in the Web-Settings group. The constructor
 * creates the check boxes and then fills them from the settings. OK goes through accept(), which
 * stores the values, has the running application reload its settings and closes the dialog; Cancel
 * writes nothing.
 */
#include "preferences/jsoptions.h"

#include "app/application.h"
#include "app/settings.h"
#include "utils/windowtitlewidth.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace Kv {

JSOptions::JSOptions(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setObjectName(QStringLiteral("js-options"));
    // Has to come before the values are read, since it creates the check boxes that receive them.
    setupUI();

    Settings settings;
    settings.beginGroup(QStringLiteral("Web-Settings"));
    // The fallbacks count as long as nothing was stored: popup windows and clipboard access start
    // out denied, while changing the window size starts out allowed. They are only shown here and
    // become stored values once OK is pressed.
    m_openWindow->setChecked(settings.value(QStringLiteral("allowJavaScriptOpenWindow"), false).toBool());
    m_changeGeometry->setChecked(settings.value(QStringLiteral("allowJavaScriptChangeGeometry"), true).toBool());
    m_accessClipboard->setChecked(settings.value(QStringLiteral("allowJavaScriptAccessClipboard"), false).toBool());
    settings.endGroup();
}

void JSOptions::setupUI()
{
    setWindowTitle(tr("JavaScript Options"));
    resize(214, 193);
    keepTitleVisible(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("JavaScript Options"), this));
    auto *switches = new QVBoxLayout;
    m_changeGeometry = new QCheckBox(tr("Change window size"), this);
    m_accessClipboard = new QCheckBox(tr("Access clipboard"), this);
    m_openWindow = new QCheckBox(tr("Open popup windows"), this);
    switches->addWidget(m_changeGeometry);
    switches->addWidget(m_accessClipboard);
    switches->addWidget(m_openWindow);
    switches->addStretch();
    layout->addLayout(switches);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &JSOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Replaces the base class version without calling it. The three values are written first, because
// the reload that follows is meant to pick them up, and close() comes last: with the
// delete-on-close attribute it leads to the dialog being freed.
void JSOptions::accept()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Web-Settings"));
    settings.setValue(QStringLiteral("allowJavaScriptOpenWindow"), m_openWindow->isChecked());
    settings.setValue(QStringLiteral("allowJavaScriptChangeGeometry"), m_changeGeometry->isChecked());
    settings.setValue(QStringLiteral("allowJavaScriptAccessClipboard"), m_accessClipboard->isChecked());
    settings.endGroup();

    // The engine takes the switches from the web settings; without this they
    // would wait for the next start or the next apply of the preferences.
    if (Application *app = Application::instance())
        app->loadSettings();
    close();
}

} // namespace Kv
