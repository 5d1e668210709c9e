#pragma once

#include "kelvracore_export.h"
#include "privacy/pageformdata.h"
#include "privacy/passwordentry.h"

#include <QObject>
#include <QVector>

class QUrl;

namespace Kv {

class PasswordManager;
class WebPage;

// The form-filling service: the one place where submitted login forms and
// HTTP logins become stored logins, and where stored logins go back into
// pages. It owns the password manager and keeps the sites for which no login
// is ever offered (table "autofill_exceptions"). One per application.
class KELVRA_CORE_EXPORT AutoFill : public QObject
{
    Q_OBJECT

public:
    explicit AutoFill(QObject *parent = nullptr);

    PasswordManager *passwordManager() const { return m_manager; }

    void loadSettings();

    bool isStored(const QUrl &url);
    bool isStoringEnabled(const QUrl &url);
    void blockStoringForUrl(const QUrl &url);

    QVector<PasswordEntry> getFormData(const QUrl &url);
    QVector<PasswordEntry> getAllFormData();

    void updateLastUsed(PasswordEntry &entry);

    void addEntry(const QUrl &url, const QString &name, const QString &pass);
    void addEntry(const QUrl &url, const PageFormData &formData);

    void updateEntry(const QUrl &url, const QString &name, const QString &pass);
    bool updateEntry(const PasswordEntry &entry);

    void removeEntry(const PasswordEntry &entry);
    void removeAllEntries();

    // Offers to remember or update a login submitted on the page.
    void saveForm(WebPage *page, const QUrl &frameUrl, const PageFormData &formData);
    // Fills the site's most recently used login into the page after a load
    // and answers the site's logins.
    QVector<PasswordEntry> completePage(WebPage *page, const QUrl &url);

    QByteArray exportPasswords();
    bool importPasswords(const QByteArray &data);

    // The script that puts the pairs of URL-encoded form data into the
    // same-named inputs of a document. The data reaches it as a string
    // literal, whatever characters it holds.
    static QString fillScript(const QByteArray &data);
    // The key of the exceptions table: the host without port, or the whole
    // URL when it has no host.
    static QString exceptionKey(const QUrl &url);
    // Whether a stored login goes into the page without the user asking:
    // only where nobody on the way can read or change the page.
    static bool isFilledAutomatically(const QUrl &url);

private:
    PasswordManager *m_manager;
    bool m_isStoring = false;
};

} // namespace Kv
