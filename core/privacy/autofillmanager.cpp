/*
 * Shows the stored logins and the blocked sites in two tabs and lets the user search, edit, copy,
 * reveal and remove them. Each login row carries its whole entry under s_entryRole, and the
 * actions work from that copy, while the visible password column stays masked until
 * showPasswords() reveals it. Changes go through the password manager, and a row is updated or
 * removed only after the store has taken the change. loadPasswords() rebuilds both lists; it first
 * runs after the widget is shown and again after a backend change. Exceptions are read and deleted
 * directly in the database.
 */
#include "privacy/autofillmanager.h"

#include "app/application.h"
#include "app/sqldatabase.h"
#include "privacy/autofill.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/masterpassworddialog.h"
#include "privacy/passwordbackend.h"
#include "privacy/passwordmanager.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace Kv {

namespace {

Q_LOGGING_CATEGORY(lcAutoFillManager, "kelvra.autofill")

const int s_entryRole = Qt::UserRole + 10;
// One fixed text for every row, so the mask does not give away a password's length.
const QString s_mask = QStringLiteral("********");

// Characters the capture script's encodeURIComponent leaves as they are,
// beyond the ones QUrl never encodes.
const QByteArray s_uriComponentSafe = QByteArrayLiteral("!*'()");

// For rows of the login tree only: the exceptions tree keeps a row id as a string under the same
// role.
PasswordEntry entryOf(const QTreeWidgetItem *item)
{
    return item->data(0, s_entryRole).value<PasswordEntry>();
}

} // namespace

int AutoFillManager::s_clipboardTimeout = 30000;

AutoFillManager::AutoFillManager(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("autofill_manager"));
    setAttribute(Qt::WA_DeleteOnClose);

    Application *app = Application::instance();
    // Stays null without an application or its form-filling service. The methods test for this,
    // and the login list is then empty.
    m_passwordManager = app && app->autoFill() ? app->autoFill()->passwordManager() : nullptr;

    // Creates the widgets that the connections below refer to, so it has to come first.
    setupUI();

    connect(m_edit, &QPushButton::clicked, this, &AutoFillManager::editPassword);
    connect(m_remove, &QPushButton::clicked, this, &AutoFillManager::removePassword);
    connect(m_removeAll, &QPushButton::clicked, this, &AutoFillManager::removeAllPasswords);
    connect(m_showPasswords, &QPushButton::clicked, this, &AutoFillManager::showPasswords);
    connect(m_removeExcept, &QPushButton::clicked, this, &AutoFillManager::removeException);
    connect(m_removeAllExcept, &QPushButton::clicked, this, &AutoFillManager::removeAllExceptions);
    connect(m_changeBackend, &QPushButton::clicked, this, &AutoFillManager::changePasswordBackend);
    connect(m_backendOptions, &QPushButton::clicked, this, &AutoFillManager::showBackendOption);
    connect(m_treePass, &QWidget::customContextMenuRequested, this, &AutoFillManager::passwordContextMenu);
    // Hides rows instead of removing them, so clearing the search brings them all back. Server and
    // user name are matched, ignoring case; the password column is left out, so a search cannot
    // reveal whether a shown or masked password contains the text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        for (int i = 0; i < m_treePass->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_treePass->topLevelItem(i);
            item->setHidden(!text.isEmpty() && !item->text(0).contains(text, Qt::CaseInsensitive)
                            && !item->text(1).contains(text, Qt::CaseInsensitive));
        }
    });
    if (m_passwordManager) {
        connect(m_passwordManager, &PasswordManager::passwordBackendChanged, this,
                &AutoFillManager::currentPasswordBackendChanged);
    }

    // Without the reload that a backend change brings.
    if (m_passwordManager && m_passwordManager->activeBackend()) {
        m_currentBackend->setText(QStringLiteral("<b>%1</b>")
                                      .arg(m_passwordManager->activeBackend()->name().toHtmlEscaped()));
        m_backendOptions->setVisible(m_passwordManager->activeBackend()->hasSettings());
    }

}

// The logins are read on the first show rather than in the constructor, because reading them may
// ask for the master password.
void AutoFillManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Column titles read whole in every language and theme font; a column
    // the user made wider stays so. The last column takes the rest.
    QHeaderView *header = m_treePass->header();
    for (int column = 0; column < header->count() - 1; ++column)
        header->resizeSection(
            column, qMax(header->sectionSize(column), header->sectionSizeHint(column)));
    if (m_listRead)
        return;
    // Set before the timer fires, so another show event in between does not queue a second read.
    m_listRead = true;
    // Lets the show event finish before a read that may open a modal dialog.
    QTimer::singleShot(0, this, &AutoFillManager::loadPasswords);
}

// Builds the widgets without reading any logins. The order of the tabs matters: showExceptions()
// selects the exceptions by index 1.
void AutoFillManager::setupUI()
{
    auto *outer = new QVBoxLayout(this);

    auto *backendRow = new QHBoxLayout;
    backendRow->addWidget(new QLabel(tr("Passwords are stored in: "), this));
    m_currentBackend = new QLabel(this);
    m_currentBackend->setObjectName(QStringLiteral("autofill-backend-name"));
    backendRow->addWidget(m_currentBackend);
    m_changeBackend = new QPushButton(tr("Change backend"), this);
    m_backendOptions = new QPushButton(tr("Backend options"), this);
    backendRow->addWidget(m_changeBackend);
    backendRow->addWidget(m_backendOptions);
    backendRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(backendRow);

    m_tabs = new QTabWidget(this);
    outer->addWidget(m_tabs);

    auto *passwords = new QWidget(m_tabs);
    auto *grid = new QGridLayout(passwords);
    m_search = new QLineEdit(passwords);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setClearButtonEnabled(true);
    grid->addWidget(m_search, 0, 0);

    m_treePass = new QTreeWidget(passwords);
    m_treePass->setObjectName(QStringLiteral("autofill-logins"));
    m_treePass->setIndentation(0);
    m_treePass->setSortingEnabled(true);
    m_treePass->header()->setMinimumSectionSize(100);
    m_treePass->setHeaderLabels({ tr("Server"), tr("Username"), tr("Passwords") });
    // Makes the tree emit customContextMenuRequested, which the constructor connects to
    // passwordContextMenu().
    m_treePass->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(m_treePass, 1, 0);

    auto *buttons = new QVBoxLayout;
    m_edit = new QPushButton(tr("Edit"), passwords);
    m_remove = new QPushButton(tr("Remove"), passwords);
    m_removeAll = new QPushButton(tr("Remove all"), passwords);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_removeAll);
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(buttons, 1, 1);

    auto *bottom = new QHBoxLayout;
    m_importExport = new QPushButton(tr("Import and Export"), passwords);
    m_importExport->setObjectName(QStringLiteral("autofill-import-export"));
    auto *importExportMenu = new QMenu(m_importExport);
    importExportMenu->addAction(tr("Import Passwords from File..."), this,
                                &AutoFillManager::importPasswords);
    importExportMenu->addAction(tr("Export Passwords to File..."), this,
                                &AutoFillManager::exportPasswords);
    m_importExport->setMenu(importExportMenu);
    bottom->addWidget(m_importExport);
    bottom->addWidget(new QLabel(passwords));
    bottom->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_showPasswords = new QPushButton(tr("Show Passwords"), passwords);
    bottom->addWidget(m_showPasswords);
    grid->addLayout(bottom, 2, 0, 1, 2);
    m_tabs->addTab(passwords, tr("Passwords"));

    auto *exceptions = new QWidget(m_tabs);
    auto *exceptRow = new QHBoxLayout(exceptions);
    m_treeExcept = new QTreeWidget(exceptions);
    m_treeExcept->setObjectName(QStringLiteral("autofill-exceptions"));
    m_treeExcept->setIndentation(0);
    m_treeExcept->setHeaderLabels({ tr("Server") });
    exceptRow->addWidget(m_treeExcept);
    auto *exceptButtons = new QVBoxLayout;
    m_removeExcept = new QPushButton(tr("Remove"), exceptions);
    m_removeExcept->setObjectName(QStringLiteral("autofill-remove-exception"));
    m_removeAllExcept = new QPushButton(tr("Remove All"), exceptions);
    exceptButtons->addWidget(m_removeExcept);
    exceptButtons->addWidget(m_removeAllExcept);
    exceptButtons->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    exceptRow->addLayout(exceptButtons);
    m_tabs->addTab(exceptions, tr("Exceptions"));

    // In a right-to-left layout the trees still run left to right, so their columns keep their
    // order; the titles of the login tree are aligned right instead.
    if (isRightToLeft()) {
        for (int column = 0; column < 3; ++column)
            m_treePass->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        m_treePass->setLayoutDirection(Qt::LeftToRight);
        m_treeExcept->setLayoutDirection(Qt::LeftToRight);
    }
}

// Logins cannot be moved in or out of the browser yet: both entries say so.
void AutoFillManager::importPasswords()
{
    QMessageBox::critical(nullptr, tr("No"), tr("You can't import password yet"));
}

void AutoFillManager::exportPasswords()
{
    QMessageBox::critical(nullptr, tr("No"), tr("You can't export password yet"));
}

void AutoFillManager::showExceptions()
{
    m_tabs->setCurrentIndex(1);
}

// Rebuilds both lists from the store, so row pointers taken earlier are invalid afterwards. It may
// run at any time after the first show, also while a dialog is open, since callers queue it with a
// zero timer.
void AutoFillManager::loadPasswords()
{
    // The master-password dialog of a backend change moves the logins; the
    // list is read once it is done with them.
    if (auto *dialog = qobject_cast<MasterPasswordDialog *>(QApplication::activeModalWidget())) {
        // Remembers the dialog so that several calls during its life connect to it once. Its
        // destruction queues a new call, which then finds no such dialog and reads the list.
        if (m_waitingFor != dialog) {
            m_waitingFor = dialog;
            connect(dialog, &QObject::destroyed, this,
                    [this] { QTimer::singleShot(0, this, &AutoFillManager::loadPasswords); });
        }
        return;
    }

    // New rows start masked, so the button and the flag have to go back to the hidden state with
    // them.
    m_showPasswords->setText(tr("Show Passwords"));
    m_passwordsShown = false;

    m_treePass->clear();
    const QVector<PasswordEntry> entries = m_passwordManager ? m_passwordManager->getAllEntries()
                                                             : QVector<PasswordEntry>();
    for (const PasswordEntry &entry : entries) {
        auto *item = new QTreeWidgetItem(m_treePass);
        item->setText(0, entry.host);
        item->setText(1, entry.username);
        item->setText(2, s_mask);
        // Keeps the complete entry, id and form data included, for later edits and removals; the
        // visible columns alone would not be enough.
        item->setData(0, s_entryRole, QVariant::fromValue(entry));
    }

    m_treeExcept->clear();
    QSqlQuery query(SqlDatabase::instance()->database());
    query.exec(QStringLiteral("SELECT server, id FROM autofill_exceptions"));
    while (query.next()) {
        auto *item = new QTreeWidgetItem(m_treeExcept);
        item->setText(0, query.value(0).toString());
        // The row id identifies the exception when removeException() deletes it.
        item->setData(0, s_entryRole, query.value(1).toString());
    }

    // Column -1 stands for no sort column, so neither tree is marked as sorted after a reload.
    m_treePass->sortByColumn(-1, Qt::AscendingOrder);
    m_treeExcept->sortByColumn(-1, Qt::AscendingOrder);
    // New rows start visible. Sending the unchanged search text again applies the filter to them.
    if (!m_search->text().isEmpty())
        emit m_search->textChanged(m_search->text());
}

// Updates the name and the options button at once, but reads the logins only if they were read
// before; otherwise the first show does it. The timer delays the read until control is back in the
// event loop, where loadPasswords() can notice an open master password dialog.
void AutoFillManager::currentPasswordBackendChanged()
{
    PasswordBackend *backend = m_passwordManager ? m_passwordManager->activeBackend() : nullptr;
    if (!backend)
        return;
    // The name is placed inside markup, so characters such as "<" in it have to be escaped.
    m_currentBackend->setText(QStringLiteral("<b>%1</b>").arg(backend->name().toHtmlEscaped()));
    m_backendOptions->setVisible(backend->hasSettings());
    if (m_listRead)
        QTimer::singleShot(0, this, &AutoFillManager::loadPasswords);
}

// The user picks a display name, while switchBackend() takes the key of the hash, so the choice is
// looked up again by name. Two backends with the same name could not be told apart here.
void AutoFillManager::changePasswordBackend()
{
    if (!m_passwordManager)
        return;
    const QHash<QString, PasswordBackend *> backends = m_passwordManager->availableBackends();
    QStringList names;
    for (PasswordBackend *backend : backends)
        names << backend->name();
    // A QHash has no fixed order; sorting gives the list the same order each time.
    names.sort();
    const QString current = m_passwordManager->activeBackend() ? m_passwordManager->activeBackend()->name()
                                                               : QString();

    bool ok = false;
    // indexOf() gives -1 when there is no current backend, and qMax turns that into the first
    // item.
    const QString chosen = QInputDialog::getItem(this, tr("Change backend..."), tr("Change backend:"), names,
                                                 qMax(0, names.indexOf(current)), false, &ok);
    // Cancel changes nothing: re-activating the same backend would forget
    // the master password and ask for it again.
    if (!ok || chosen.isEmpty() || chosen == current)
        return;
    for (auto it = backends.constBegin(); it != backends.constEnd(); ++it) {
        if (it.value()->name() == chosen) {
            m_passwordManager->switchBackend(it.key());
            return;
        }
    }
}

void AutoFillManager::showBackendOption()
{
    PasswordBackend *backend = m_passwordManager ? m_passwordManager->activeBackend() : nullptr;
    if (!backend || !backend->hasSettings())
        return;
    backend->showSettings(this);
    // Clearing the master password moves the logins elsewhere.
    QTimer::singleShot(0, this, &AutoFillManager::loadPasswords);
}

void AutoFillManager::removePassword()
{
    QTreeWidgetItem *item = m_treePass->currentItem();
    if (!item || !m_passwordManager)
        return;
    // A copy, so the entry stays usable for the check and the log message whatever happens to the
    // row.
    const PasswordEntry entry = entryOf(item);
    m_passwordManager->removeEntry(entry);
    // The store may refuse (a read-only database in private browsing, a
    // master password not given): the row goes only with the login.
    if (isStored(entry)) {
        qCWarning(lcAutoFillManager) << "The login of" << entry.host << "could not be removed";
        return;
    }
    // Deleting the item also takes it out of the tree.
    delete item;
}

// Reads the store again to learn whether the removal worked. If any login is left, the list is
// reloaded to show what remains; otherwise it is simply cleared.
void AutoFillManager::removeAllPasswords()
{
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, tr("Confirmation"), tr("Are you sure you want to delete all passwords on your computer?"),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes || !m_passwordManager)
        return;
    m_passwordManager->removeAllEntries();
    if (!m_passwordManager->getAllEntries().isEmpty()) {
        qCWarning(lcAutoFillManager) << "The logins could not be removed";
        loadPasswords();
        return;
    }
    m_treePass->clear();
}

// Reads all logins afresh rather than looking at the rows, and needs both id and host to match.
// The caller must have checked that m_passwordManager is not null.
bool AutoFillManager::isStored(const PasswordEntry &entry) const
{
    const QVector<PasswordEntry> entries = m_passwordManager->getAllEntries();
    return std::any_of(entries.cbegin(), entries.cend(), [&entry](const PasswordEntry &stored) {
        return stored.id == entry.id && stored.host == entry.host;
    });
}

// Puts a new password into URL-encoded form data by finding the fields whose decoded value equals
// the old one. With old "a b" and new "x&y", "user=ana&pw=a%20b" becomes "user=ana&pw=x%26y". A
// repeated password field is changed too, and data without a match comes back as it was.
QByteArray AutoFillManager::replacePassword(const QByteArray &data, const QString &oldPassword,
                                            const QString &newPassword, const QString &username)
{
    QList<QByteArray> fields = data.split('&');
    QVector<int> matches;
    for (int i = 0; i < fields.size(); ++i) {
        const QByteArray &field = fields.at(i);
        // Pieces without "=" have no value to compare; they are never matched and are joined back
        // unchanged.
        const int equals = field.indexOf('=');
        if (equals < 0)
            continue;
        // The capture script encodes a space as %20, never as "+".
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(field.mid(equals + 1)));
        if (value == oldPassword)
            matches.append(i);
    }

    // The data does not say which field held the password. A user name equal
    // to it came from one of the matching fields: the one the capture script
    // would take for the user name (by its name, else the first of them).
    if (!username.isEmpty() && username == oldPassword && matches.size() > 1) {
        // In "user=ana&pass=ana" with the old password "ana", both fields match. The first name
        // contains "user", so field 0 is dropped from the matches and only "pass" is rewritten.
        int userField = -1;
        for (const char *part : { "user", "name" }) {
            // All matches are tried for "user" before any is tried for "name", so in
            // "nickname=ana&user=ana&pw=ana" the second field is taken although the first one
            // contains "name".
            for (int i : qAsConst(matches)) {
                const QByteArray name = QByteArray::fromPercentEncoding(
                    fields.at(i).left(fields.at(i).indexOf('=')));
                if (name.contains(part)) {
                    userField = i;
                    break;
                }
            }
            if (userField >= 0)
                break;
        }
        // With "login=ana&pw=ana" neither word is found, so the first match is taken as the user
        // name. More than one match was required above, so at least one field is left to change.
        matches.removeOne(userField >= 0 ? userField : matches.first());
    }

    for (int i : qAsConst(matches)) {
        QByteArray &field = fields[i];
        // Keeps the encoded name and its "=" byte for byte and replaces what follows. The new
        // value is encoded as the capture script would do it: "a!b c" becomes "a!b%20c".
        field = field.left(field.indexOf('=') + 1)
            + QUrl::toPercentEncoding(newPassword, s_uriComponentSafe);
    }
    return fields.join('&');
}

// A login holds its password twice, in its own field and inside the form data that is filled into
// pages. Both are changed together, or pages would still receive the old one.
void AutoFillManager::editPassword()
{
    QTreeWidgetItem *item = m_treePass->currentItem();
    if (!item || !m_passwordManager)
        return;
    PasswordEntry entry = entryOf(item);

    // The stored password is only readable here once the user has chosen to
    // show the passwords; otherwise the new one is typed unseen.
    bool ok = false;
    const QString text = m_passwordsShown
        ? QInputDialog::getText(this, tr("Edit password"), tr("Change password:"), QLineEdit::Normal,
                                entry.password, &ok)
        : QInputDialog::getText(this, tr("Edit password"), tr("Change password:"), QLineEdit::Password,
                                QString(), &ok);
    // Cancelling, an empty text or the unchanged password leaves the login alone.
    if (!ok || text.isEmpty() || text == entry.password)
        return;

    // Has to run before entry.password is overwritten, since the old password is what finds the
    // field. Entries without form data skip this.
    if (!entry.data.isEmpty())
        entry.data = replacePassword(entry.data, entry.password, text, entry.username);
    entry.password = text;

    // If the store refuses the change, the row keeps its old entry and still agrees with the
    // store.
    if (!m_passwordManager->updateEntry(entry))
        return;
    item->setData(0, s_entryRole, QVariant::fromValue(entry));
    // A masked row needs no new text, because the mask is the same for every password.
    if (m_passwordsShown)
        item->setText(2, entry.password);
}

// The answer defaults to No. The cast gives null for any other backend, and then the question
// alone decides.
bool AutoFillManager::confirmShowingPasswords()
{
    const QMessageBox::StandardButton answer
        = QMessageBox::question(this, tr("Show Passwords"), tr("Are you sure that you want to show all passwords?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;

    // Under a master password the user proves again who is looking.
    auto *encrypted = m_passwordManager
        ? dynamic_cast<DatabaseEncryptedPasswordBackend *>(m_passwordManager->activeBackend())
        : nullptr;
    return !encrypted || encrypted->confirmMasterPassword();
}

// Switches between masked and readable. Hiding needs no confirmation; showing does.
void AutoFillManager::showPasswords()
{
    if (m_passwordsShown) {
        for (int i = 0; i < m_treePass->topLevelItemCount(); ++i)
            m_treePass->topLevelItem(i)->setText(2, s_mask);
        m_showPasswords->setText(tr("Show Passwords"));
        m_passwordsShown = false;
        return;
    }

    // The widget deletes itself when closed, which can happen while the confirmation dialogs run
    // their own event loop. Members may be touched again only if the guard still holds.
    QPointer<AutoFillManager> guard(this);
    if (!confirmShowingPasswords() || !guard)
        return;
    // The rows are walked after the confirmation, so a list reloaded in the meantime is shown as
    // it is now.
    for (int i = 0; i < m_treePass->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_treePass->topLevelItem(i);
        item->setText(2, entryOf(item).password);
    }
    m_showPasswords->setText(tr("Hide Passwords"));
    m_passwordsShown = true;
}

void AutoFillManager::copyPassword()
{
    QTreeWidgetItem *item = m_treePass->currentItem();
    if (!item)
        return;
    // A copied password is as good as a shown one: under a master password
    // the user types it first, unless the passwords are shown already.
    auto *encrypted = m_passwordManager
        ? dynamic_cast<DatabaseEncryptedPasswordBackend *>(m_passwordManager->activeBackend())
        : nullptr;
    // Taken before the prompt, because the list can be reloaded while it is open and the row
    // deleted. The item is not used after this line.
    const PasswordEntry entry = entryOf(item);
    if (!m_passwordsShown && encrypted && !encrypted->confirmMasterPassword())
        return;
    const QString password = entry.password;
    QApplication::clipboard()->setText(password, QClipboard::Clipboard);

    // Clipboard histories keep what is left there; take the password back
    // unless something else was copied since.
    QTimer::singleShot(clipboardTimeout(), QApplication::clipboard(), [password] {
        // The timer belongs to the clipboard and the lambda holds its own copy of the password, so
        // this runs even if the manager has been closed by then.
        QClipboard *clipboard = QApplication::clipboard();
        if (clipboard->text(QClipboard::Clipboard) == password)
            clipboard->clear(QClipboard::Clipboard);
    });
}

void AutoFillManager::copyUsername()
{
    QTreeWidgetItem *item = m_treePass->currentItem();
    if (!item)
        return;
    QApplication::clipboard()->setText(entryOf(item).username, QClipboard::Clipboard);
}

// Deletes by the row id saved in loadPasswords(). If the query fails, the row stays, since the
// site is still blocked.
void AutoFillManager::removeException()
{
    QTreeWidgetItem *item = m_treeExcept->currentItem();
    if (!item)
        return;
    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("DELETE FROM autofill_exceptions WHERE id=?"));
    query.addBindValue(item->data(0, s_entryRole).toString());
    if (!query.exec()) {
        qCWarning(lcAutoFillManager) << "The exception could not be removed:" << query.lastError().text();
        return;
    }
    delete item;
}

void AutoFillManager::removeAllExceptions()
{
    QSqlQuery query(SqlDatabase::instance()->database());
    if (!query.exec(QStringLiteral("DELETE FROM autofill_exceptions"))) {
        qCWarning(lcAutoFillManager) << "The exceptions could not be removed:" << query.lastError().text();
        return;
    }
    // Reached only after the delete succeeded, so the tree is not emptied while exceptions remain
    // in the table.
    m_treeExcept->clear();
}

// popup() returns at once, so the menu must outlive this method; it is created on the heap and
// deletes itself on closing. Its actions work on the tree's current row, not on the position
// passed in.
void AutoFillManager::passwordContextMenu(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Copy Username"), this, &AutoFillManager::copyUsername);
    menu->addAction(tr("Copy Password"), this, &AutoFillManager::copyPassword);
    menu->addSeparator();
    menu->addAction(tr("Edit Password"), this, &AutoFillManager::editPassword);
    // A scroll area reports the position relative to its viewport, so the viewport does the
    // mapping; using the tree itself would shift the menu by the header's height.
    menu->popup(m_treePass->viewport()->mapToGlobal(pos));
}

} // namespace Kv
