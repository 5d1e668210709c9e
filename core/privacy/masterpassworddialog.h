#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordentry.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace Kv {

class DatabaseEncryptedPasswordBackend;

// Sets, changes and clears the master password of the encrypted login store.
// The settings page offers "set or change" and "clear"; the set-master page
// takes the current, the new and the confirmed password. Clearing moves every
// login to the plain store and switches the password manager to it.
// Runs modally and deletes itself when closed.
class KELVRA_CORE_EXPORT MasterPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    MasterPasswordDialog(DatabaseEncryptedPasswordBackend *backend, QWidget *parent = nullptr);
    ~MasterPasswordDialog() override;

    // Runs the dialog from the event loop, so the caller returns first.
    void delayedExec();

public Q_SLOTS:
    void showSettingsPage();
    void showSetMasterPage();

    void accept() override;
    void reject() override;

    void clearMasterPasswordAddConvert(bool forcedAskPass = true);
    bool samePasswordEntry(const Kv::PasswordEntry &entry1, const Kv::PasswordEntry &entry2);

private:
    // A first master password takes the plain store's logins with it.
    void moveLoginsFromPlainStore();

    DatabaseEncryptedPasswordBackend *m_backend;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_currentPasswordLabel = nullptr;
    QLineEdit *m_currentPassword = nullptr;
    QLineEdit *m_newPassword = nullptr;
    QLineEdit *m_confirmPassword = nullptr;
};

} // namespace Kv
