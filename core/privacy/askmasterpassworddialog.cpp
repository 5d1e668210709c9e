/*
 * Asks for the master password and closes as accepted only once the backend confirms it. Return
 * and the OK button both lead to verifyPassword(), which hashes the entry, has the backend compare
 * it and records the outcome there; Cancel rejects without touching the backend. The backend
 * pointer is used unchecked, so it must be valid for as long as the dialog is open.
 */
#include "privacy/askmasterpassworddialog.h"

#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/passwordmanager.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Kv {

AskMasterPasswordDialog::AskMasterPasswordDialog(
    DatabaseEncryptedPasswordBackend *backend, QWidget *parent)
    : QDialog(parent, Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_backend(backend)
{
    // The dialog deletes itself when closed, so callers must not use a plain pointer to it
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(windowIcon());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Permission is required, please enter Master Password:"), this));

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_lineEdit);

    m_wrongPasswordLabel = new QLabel(tr("Entered password is wrong"), this);
    QPalette palette = m_wrongPasswordLabel->palette();
    // A palette keeps separate colours per group; setting all three keeps the text red when the
    // window loses focus.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::WindowText, Qt::red);
    m_wrongPasswordLabel->setPalette(palette);
    m_wrongPasswordLabel->hide();
    layout->addWidget(m_wrongPasswordLabel);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttonBox);

    connect(m_lineEdit, &QLineEdit::returnPressed, this, &AskMasterPasswordDialog::verifyPassword);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &AskMasterPasswordDialog::verifyPassword);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

AskMasterPasswordDialog::~AskMasterPasswordDialog() = default;

void AskMasterPasswordDialog::verifyPassword()
{
    const QByteArray hash = PasswordManager::passwordToHash(m_lineEdit->text());
    if (m_backend->isPasswordVerified(hash)) {
        // Set before accept(), so code that reacts to the accepted dialog already finds the new
        // state.
        m_backend->setAskMasterPasswordState(false);
        accept();
        return;
    }

    // The dialog stays open for another try, with the field emptied and focused again.
    m_backend->setAskMasterPasswordState(true);
    m_wrongPasswordLabel->show();
    m_lineEdit->clear();
    m_lineEdit->setFocus(Qt::OtherFocusReason);
}

} // namespace Kv
