/*
 * Asks the user to choose between the floating button and tool bars, and stores the answer as one
 * boolean setting. Two checkable buttons act as an exclusive pair, kept opposite by a shared slot.
 * The OK button only closes the dialog; saving happens in the close event, which then lets the
 * application reload its settings.
 */
#include "window/navigationcontroldialog.h"

#include "app/application.h"
#include "app/settings.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace Kv {

NavigationControlDialog::NavigationControlDialog(QWidget *parent)
    : QDialog(parent)
{
    // Closing destroys the dialog, so a caller that keeps a pointer to it must guard that pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("dialog-navigation-control"));
    setWindowTitle(tr("Navigation Controls"));

    setupUI();

    // The initial pair is set before the signals are connected, so the slot does not run during
    // construction. Closing without a click therefore saves the floating button.
    m_floatingButtonChoice->setChecked(true);
    m_toolBarsChoice->setChecked(false);

    connect(m_floatingButtonChoice, &QPushButton::toggled, this,
        &NavigationControlDialog::buttonCheckChanged);
    connect(m_toolBarsChoice, &QPushButton::toggled, this,
        &NavigationControlDialog::buttonCheckChanged);
    // close() delivers the close event, and that is where the answer is saved; a connection that
    // merely hid the dialog would skip it.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QWidget::close);
}

void NavigationControlDialog::setupUI()
{
    m_layout = new QGridLayout(this);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);

    m_question = new QLabel(tr("Which type of control do you prefer for your navigation? (this "
                               "can always be changed in settings later.)"),
        this);
    m_question->setWordWrap(true);

    const QSize pictureSize(195, 148);
    m_floatingButtonPicture = new QLabel(this);
    m_floatingButtonPicture->setPixmap(
        Application::getAppIcon(QStringLiteral("floating-button"), QStringLiteral("preferences"),
            QStringLiteral(".png"))
            .pixmap(pictureSize));
    m_toolBarsPicture = new QLabel(this);
    m_toolBarsPicture->setPixmap(Application::getAppIcon(QStringLiteral("toolbars"),
        QStringLiteral("preferences"), QStringLiteral(".png"))
                                     .pixmap(pictureSize));
    // The pictures stand above their buttons; the dialog takes the size its
    // contents need, so no band of empty space opens around them.
    m_floatingButtonPicture->setAlignment(Qt::AlignCenter);
    m_toolBarsPicture->setAlignment(Qt::AlignCenter);

    m_floatingButtonChoice = new QPushButton(tr("Floating Button"), this);
    m_floatingButtonChoice->setCheckable(true);
    m_toolBarsChoice = new QPushButton(tr("Toolbars"), this);
    m_toolBarsChoice->setCheckable(true);

    // The grid has two columns, one per choice; the question and the OK button span both.
    m_layout->addWidget(m_question, 0, 0, 1, 2);
    m_layout->addWidget(m_floatingButtonPicture, 1, 0);
    m_layout->addWidget(m_toolBarsPicture, 1, 1);
    m_layout->addWidget(m_floatingButtonChoice, 2, 0);
    m_layout->addWidget(m_toolBarsChoice, 2, 1);
    m_layout->addWidget(m_buttonBox, 3, 0, 1, 2);
}

// Whichever button was toggled, its new state is translated into whether the floating button is
// chosen. Clicking an unchecked Toolbars gives checked = true from the other sender, so floating
// is false. Clicking it again gives checked = false, so floating is true and the check moves back.
void NavigationControlDialog::buttonCheckChanged(bool checked)
{
    // The two choices are one exclusive pair; clicking the checked one moves
    // the check to the other.
    const bool floating = sender() == m_floatingButtonChoice ? checked : !checked;
    // setChecked() emits toggled(), which would enter this slot again from inside itself; the
    // blockers hold both buttons silent until it returns.
    const QSignalBlocker blockFloating(m_floatingButtonChoice);
    const QSignalBlocker blockToolBars(m_toolBarsChoice);
    m_floatingButtonChoice->setChecked(floating);
    m_toolBarsChoice->setChecked(!floating);
}

void NavigationControlDialog::save()
{
    // One value is enough because the buttons are always opposite: true means tool bars, false the
    // floating button. It is written before loadSettings() is called, so that the reload can find
    // it, and it is written even without an application object.
    Settings().setValue(QStringLiteral("Settings/useTopToolBar"), m_toolBarsChoice->isChecked());
    if (Application *app = Application::instance())
        app->loadSettings();
}

void NavigationControlDialog::closeEvent(QCloseEvent *event)
{
    save();
    QDialog::closeEvent(event);
}

} // namespace Kv
