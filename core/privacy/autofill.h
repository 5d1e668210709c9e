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

    QByteArray exportPasswords();
    bool importPasswords(const QByteArray &data);

    // The script that puts the pairs of URL-encoded form data into the
    // same-named inputs of a document. The data reaches it as a string
    // literal, whatever characters it holds.
    static QString fillScript(const QByteArray &data);
    // The key of the exceptions table: the host without port, or the whole
    // URL when it has no host.
    static QString exceptionKey(const QUrl &url);

private:
    PasswordManager *m_manager;
    bool m_isStoring = false;
};

} // namespace Kv
