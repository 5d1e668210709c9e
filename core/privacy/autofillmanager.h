#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace Kv {

class PasswordManager;
struct PasswordEntry;

// Shows and manages the stored logins and the sites excepted from saving:
// names the active password backend and switches it or opens its own
// settings (the master password), lists every login with its password
// masked, shows the passwords only after the user confirms it (and, under a
// master password, types it again), edits and removes logins, and removes
// exceptions. Logins changed elsewhere while it is open show after the next
// reload (a backend change). The logins are read when the widget is first
// shown, not when the preferences open: under a master password, reading
// them asks for it.
class KELVRA_CORE_EXPORT AutoFillManager : public QWidget
{
    Q_OBJECT

public:
    explicit AutoFillManager(QWidget *parent = nullptr);

    void showExceptions();

    QTreeWidget *loginTree() const { return m_treePass; }
    QTreeWidget *exceptionTree() const { return m_treeExcept; }
    QLabel *backendLabel() const { return m_currentBackend; }

    // Form data with every field whose decoded value is the old password
    // given the new one instead, encoded as the page's capture script
    // encodes it. Other fields, and fields that merely begin with the old
    // password, stay as they are. When the user name is the old password
    // too, the field it was taken from keeps it.
    static QByteArray replacePassword(const QByteArray &data, const QString &oldPassword,
                                      const QString &newPassword,
                                      const QString &username = QString());

    // How long a copied password may stay on the clipboard, in ms.
    static int clipboardTimeout() { return s_clipboardTimeout; }
    static void setClipboardTimeout(int ms) { s_clipboardTimeout = ms; }

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void loadPasswords();
    void changePasswordBackend();
    void showBackendOption();
    void removePassword();
    void removeAllPasswords();
    void editPassword();
    void showPasswords();
    void copyPassword();
    void copyUsername();
    void removeException();
    void removeAllExceptions();
    void currentPasswordBackendChanged();
    void passwordContextMenu(const QPoint &pos);

private:
    void setupUI();
    bool confirmShowingPasswords();
    // Whether the store still holds the login.
    bool isStored(const PasswordEntry &entry) const;

    static int s_clipboardTimeout;

    PasswordManager *m_passwordManager = nullptr;
    bool m_passwordsShown = false;
    bool m_listRead = false;
    QPointer<QObject> m_waitingFor;

    QLabel *m_currentBackend = nullptr;
    QPushButton *m_changeBackend = nullptr;
    QPushButton *m_backendOptions = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_search = nullptr;
    QTreeWidget *m_treePass = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_removeAll = nullptr;
    QPushButton *m_showPasswords = nullptr;
    QTreeWidget *m_treeExcept = nullptr;
    QPushButton *m_removeExcept = nullptr;
    QPushButton *m_removeAllExcept = nullptr;
};

} // namespace Kv
