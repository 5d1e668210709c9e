#pragma once

#include "kelvracore_export.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace Kv {

class DatabaseEncryptedPasswordBackend;

// Asks for the master password before the encrypted logins are used. The
// backend runs it with exec() and reads the result; a right password leaves
// its hash with the backend. Deletes itself when closed.
class KELVRA_CORE_EXPORT AskMasterPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    AskMasterPasswordDialog(DatabaseEncryptedPasswordBackend *backend, QWidget *parent = nullptr);
    ~AskMasterPasswordDialog() override;

private Q_SLOTS:
    void verifyPassword();

private:
    DatabaseEncryptedPasswordBackend *m_backend;
    QLineEdit *m_lineEdit = nullptr;
    QLabel *m_wrongPasswordLabel = nullptr;
};

} // namespace Kv
