/*
 * Ties one stored switch to the visibility of the AutoFillManager embedded below it. Loading sets
 * both from the settings, and a missing key counts as allowed. Toggling the box only shows or
 * hides the manager; the stored value stays as it was until save() runs.
 */
#include "preferences/passwordpage.h"

#include "app/settings.h"
#include "privacy/autofillmanager.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace Kv {

namespace {

const QString s_storingKey = QStringLiteral("Settings/savePasswordsOnSites");

} // namespace

PasswordPage::PasswordPage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUI();
    loadSettings();
    // Connected after loading, so restoring the box does not reach allowChanged(); loadSettings()
    // sets the visibility itself.
    connect(m_allowSaving, &QCheckBox::toggled, this, &PasswordPage::allowChanged);
}

void PasswordPage::setupUI()
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("<b>AutoFill options</b>"), this), 0, 0, 1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    m_allowSaving = new QCheckBox(tr("Allow saving passwords from sites"), this);
    grid->addWidget(m_allowSaving, 1, 1);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);

    // The frame stays in the grid while the manager inside it is hidden, so row 2 goes on taking
    // the spare height.
    m_managerFrame = new QFrame(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(m_managerFrame->sizePolicy().hasHeightForWidth());
    m_managerFrame->setSizePolicy(policy);
    auto *frameLayout = new QHBoxLayout(m_managerFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_manager = new AutoFillManager(m_managerFrame);
    frameLayout->addWidget(m_manager);
    grid->addWidget(m_managerFrame, 2, 0, 1, 3);
}

void PasswordPage::loadSettings()
{
    Settings settings;
    m_allowSaving->setChecked(settings.value(s_storingKey, true).toBool());
    // Set by hand because a stored false equals the new box's unchecked state, for which toggled()
    // is not emitted.
    m_manager->setVisible(m_allowSaving->isChecked());
}

void PasswordPage::save()
{
    Settings settings;
    settings.setValue(s_storingKey, m_allowSaving->isChecked());
}

void PasswordPage::allowChanged(bool allow)
{
    m_manager->setVisible(allow);
}

} // namespace Kv
