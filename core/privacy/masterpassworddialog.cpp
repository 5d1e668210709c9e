/*
 * Lets the user set, change or clear the master password of the encrypted login backend, and moves
 * logins between that backend and the plain one as a result. The dialog has a settings page and a
 * page for typing passwords; accept() and reject() act on the page shown and on the backend's
 * state. Setting a first password pulls the plain logins into the encrypted store, while clearing
 * it pushes them back and switches to the plain backend. Both moves copy a login before deleting
 * its source, inside one transaction. Closing without a master password while the encrypted
 * backend is active also switches to the plain one.
 */
#include "privacy/masterpassworddialog.h"

#include "app/application.h"
#include "privacy/autofill.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/databasepasswordbackend.h"
#include "privacy/passwordmanager.h"
#include "privacy/sqltransaction.h"

#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMasterPassword, "kelvra.passwords.master")

namespace Kv {

namespace {

const QString s_plainBackendId = QStringLiteral("database");

// Null while there is no application object or it has no autofill, so callers have to check.
PasswordManager *passwordManager()
{
    Application *app = Application::instance();
    return app && app->autoFill() ? app->autoFill()->passwordManager() : nullptr;
}

// Null without a manager, when the id is not registered, or when the backend under it has another
// type. A non-null result therefore implies a non-null manager.
DatabasePasswordBackend *plainBackend(PasswordManager *manager)
{
    return manager ? dynamic_cast<DatabasePasswordBackend *>(
               manager->availableBackends().value(s_plainBackendId))
                   : nullptr;
}

} // namespace

MasterPasswordDialog::MasterPasswordDialog(
    DatabaseEncryptedPasswordBackend *backend, QWidget *parent)
    : QDialog(parent)
    , m_backend(backend)
{
    // exec() deletes the dialog once it ends, so it has to be created on the heap and not used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(windowIcon());

    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    // Settings page.
    auto *settingsPage = new QWidget(m_pages);
    auto *settingsLayout = new QVBoxLayout(settingsPage);
    auto *setButton = new QCommandLinkButton(tr("Set/Change Master Password..."),
        tr("This backend does not work without a master password."), settingsPage);
    auto *clearButton = new QCommandLinkButton(tr("Clear Master Password..."),
        tr("This option clears the master password and moves all encrypted data to the "
           "\"DataBase (Plain Text)\" backend, and switches to it."),
        settingsPage);
    auto *closeBox = new QDialogButtonBox(QDialogButtonBox::Close, settingsPage);
    settingsLayout->addWidget(setButton);
    settingsLayout->addWidget(clearButton);
    settingsLayout->addWidget(closeBox);
    // The order in which pages are added fixes their index: 0 is settings and 1 is the password
    // page. showSettingsPage(), showSetMasterPage() and accept() use these numbers.
    m_pages->addWidget(settingsPage);

    // Set-master page.
    auto *setPage = new QWidget(m_pages);
    auto *setLayout = new QVBoxLayout(setPage);
    auto *intro = new QLabel(tr("The Master Password is used to protect site passwords and form "
                                "data. If you set a Master Password you will be asked to enter it "
                                "once per session."),
        setPage);
    intro->setWordWrap(true);
    setLayout->addWidget(intro);

    auto *form = new QFormLayout;
    m_currentPasswordLabel = new QLabel(tr("Current Password"), setPage);
    m_currentPassword = new QLineEdit(setPage);
    m_newPassword = new QLineEdit(setPage);
    m_confirmPassword = new QLineEdit(setPage);
    for (QLineEdit *edit : { m_currentPassword, m_newPassword, m_confirmPassword })
        edit->setEchoMode(QLineEdit::Password);
    form->addRow(m_currentPasswordLabel, m_currentPassword);
    form->addRow(new QLabel(tr("New Password"), setPage), m_newPassword);
    form->addRow(new QLabel(tr("Confirm Password"), setPage), m_confirmPassword);
    setLayout->addLayout(form);

    setLayout->addWidget(new QLabel(
        tr("<b>Note:</b> The Master Password is not resettable. Do not forget it, please."),
        setPage));
    auto *okCancelBox
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, setPage);
    setLayout->addWidget(okCancelBox);
    m_pages->addWidget(setPage);
    m_pages->setCurrentIndex(0);

    resize(436, 230);

    // For a first master password there is no current one to type, so that row stays hidden.
    const bool passwordSet = m_backend->isMasterPasswordSetted();
    m_currentPasswordLabel->setVisible(passwordSet);
    m_currentPassword->setVisible(passwordSet);

    connect(setButton, &QAbstractButton::clicked, this, &MasterPasswordDialog::showSetMasterPage);
    // Clearing decrypts every login, so it always asks for the master
    // password first, even when the store was unlocked earlier.
    connect(clearButton, &QAbstractButton::clicked, this,
        [this] { clearMasterPasswordAddConvert(true); });
    // The Close button has the reject role, so it too goes through reject() and its check for a
    // missing master password.
    connect(closeBox, &QDialogButtonBox::rejected, this, &MasterPasswordDialog::reject);
    connect(okCancelBox, &QDialogButtonBox::rejected, this, &MasterPasswordDialog::reject);
    connect(okCancelBox, &QDialogButtonBox::accepted, this, &MasterPasswordDialog::accept);
}

MasterPasswordDialog::~MasterPasswordDialog() = default;

void MasterPasswordDialog::delayedExec()
{
    // The caller gets control back before the modal loop starts. With this as the context object,
    // the call is dropped if the dialog is destroyed first. Nothing may follow exec() in the
    // lambda, since the dialog can be gone by then.
    QTimer::singleShot(0, this, [this] { exec(); });
}

void MasterPasswordDialog::showSettingsPage()
{
    m_pages->setCurrentIndex(0);
    delayedExec();
}

void MasterPasswordDialog::showSetMasterPage()
{
    m_pages->setCurrentIndex(1);
}

void MasterPasswordDialog::accept()
{
    if (m_pages->currentIndex() == 0) {
        QDialog::accept();
        return;
    }

    // Read before the change, because afterwards a password is set in either case and a first
    // setup could not be told from a change.
    const bool passwordSet = m_backend->isMasterPasswordSetted();
    if (passwordSet
        && !m_backend->isPasswordVerified(
            PasswordManager::passwordToHash(m_currentPassword->text()))) {
        QMessageBox::critical(this, tr("Error"), tr("You entered a wrong password!"));
        return;
    }

    // Both checks return without closing, so the user can correct the fields and try again.
    if (m_newPassword->text() != m_confirmPassword->text()) {
        QMessageBox::critical(this, tr("Error"), tr("New/Confirm password fields do not match!"));
        return;
    }

    if (!m_newPassword->text().isEmpty()) {
        const QByteArray hash = PasswordManager::passwordToHash(m_newPassword->text());
        if (!m_backend->tryToChangeMasterPassword(hash)) {
            QMessageBox::critical(this, tr("Error"),
                tr("The master password could not be changed. Your logins were left as they "
                   "were."));
            return;
        }
        // Only a first password triggers the move; on a later change the plain store is left
        // alone.
        if (!passwordSet && m_backend->isActive())
            moveLoginsFromPlainStore();
        QDialog::accept();
        return;
    }

    // An empty new password with a master password set means clearing it. The current password was
    // verified above, so no further ask is forced. With none set, empty fields do nothing and the
    // dialog stays open.
    if (passwordSet) {
        clearMasterPasswordAddConvert(false);
        QDialog::accept();
    }
}

void MasterPasswordDialog::moveLoginsFromPlainStore()
{
    DatabasePasswordBackend *plain = plainBackend(passwordManager());
    if (!plain)
        return;

    // As in clearing: copy, confirm the copy, delete the original, all in
    // one transaction. A login that cannot be copied stays where it is.
    const QVector<PasswordEntry> entries = plain->getAllEntries();
    SqlTransaction transaction;
    for (const PasswordEntry &entry : entries) {
        // A refused login does not stop the others: if the second of three is refused, the first
        // and third move and the second stays in the plain store.
        if (m_backend->storeEntry(entry).isNull())
            continue;
        // Returning before commit() gives up the logins moved earlier in this loop as well, since
        // they share the transaction. Going on instead could leave this login in both stores.
        if (!plain->deleteEntry(entry)) {
            qCWarning(lcMasterPassword) << "The logins stay in the plain store";
            return;
        }
    }
    if (!transaction.commit())
        qCWarning(lcMasterPassword) << "The logins stay in the plain store";
}

void MasterPasswordDialog::reject()
{
    // Escape and the window's close button arrive here too. The dialog is closed first, so the
    // warning appears after it has gone.
    QDialog::reject();

    if (m_backend->isActive() && !m_backend->isMasterPasswordSetted()) {
        QMessageBox::warning(this, tr("Warning!"),
            tr("This backend needs a master password to be set! Kelvra just switches to its "
               "default backend (plain text)"));
        if (PasswordManager *manager = passwordManager())
            manager->switchBackend(s_plainBackendId);
    }
}

void MasterPasswordDialog::clearMasterPasswordAddConvert(bool forcedAskPass)
{
    // Anything but Yes, including closing the box, counts as a refusal.
    if (QMessageBox::warning(this, tr("Warning!"),
            tr("Are you sure you want to clear master password ? All data will be decrypt!"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
        != QMessageBox::Yes) {
        reject();
        return;
    }

    // Makes hasPermission() ask even if the password is already held. accept() passes false
    // because it has just verified the typed one.
    if (forcedAskPass)
        m_backend->setAskMasterPasswordState(true);
    if (!m_backend->hasPermission()) {
        reject();
        return;
    }

    const QVector<PasswordEntry> encryptedEntries = m_backend->getAllEntries();
    PasswordManager *manager = passwordManager();
    DatabasePasswordBackend *plain = plainBackend(manager);
    if (!plain)
        return;

    // Each login is copied, the copy confirmed by its new row, and only then
    // deleted here; the whole move is one transaction, so a failure part-way
    // leaves every login where it was.
    const QVector<PasswordEntry> plainEntries = plain->getAllEntries();
    // Turns false as soon as one login stays behind, which keeps the master password but does not
    // undo the others. With five logins and one duplicate, four move, one stays encrypted and the
    // error is shown.
    bool allMoved = true;
    {
        // The block ends the transaction before the rows are counted and the master password is
        // removed.
        SqlTransaction transaction;
        bool failed = false;
        for (const PasswordEntry &entry : encryptedEntries) {
            bool duplicate = false;
            // Compares with the plain logins as they were before the move, so copies made in this
            // loop do not count as duplicates here. Two encrypted form logins for one host and
            // user name can both move.
            for (const PasswordEntry &plainEntry : plainEntries) {
                if (samePasswordEntry(plainEntry, entry)) {
                    duplicate = true;
                    break;
                }
            }
            if (duplicate || plain->storeEntry(entry).isNull()) {
                allMoved = false;
                continue;
            }
            // Stops the whole move, because committing now would keep the login in both stores.
            // With failed set, commit() below is not called.
            if (!m_backend->deleteEntry(entry)) {
                failed = true;
                break;
            }
        }
        if (failed || !transaction.commit())
            allMoved = false;
    }

    // Logins that did not decrypt were not in the list; they keep the
    // master password too.
    if (allMoved && m_backend->storedLoginCount() == 0) {
        m_backend->removeAll();
        allMoved = m_backend->removeMasterPassword();
        if (allMoved)
            m_backend->setAskMasterPasswordState(false);
    } else {
        allMoved = false;
    }
    if (!allMoved) {
        QMessageBox::critical(this, tr("Error"),
            tr("Some data has not been decrypted. The master password was not cleared"));
    }

    // Happens after a partial move as well. It has to come before reject(), which would otherwise
    // find the encrypted backend active without a master password and show its warning after a
    // successful clear.
    manager->switchBackend(s_plainBackendId);
    reject();
}

// Passwords are not compared, so a login whose password differs still counts as the same and is
// not copied over the plain one. If either side is an HTTP login the host alone decides: an HTTP
// login matches a form login of "ann" on that host, while form logins of "ann" and "bob" differ.
bool MasterPasswordDialog::samePasswordEntry(
    const PasswordEntry &entry1, const PasswordEntry &entry2)
{
    if (entry1.data.isEmpty() || entry2.data.isEmpty())
        return entry1.host == entry2.host;
    return entry1.host == entry2.host && entry1.username == entry2.username;
}

} // namespace Kv
