#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordentry.h"

#include <QString>
#include <QVector>

class QUrl;
class QWidget;

namespace Kv {

// A storage of logins that the password manager can make active. The
// manager forwards every entry operation to the active backend.
class KELVRA_CORE_EXPORT PasswordBackend
{
public:
    PasswordBackend() = default;
    virtual ~PasswordBackend();

    PasswordBackend(const PasswordBackend &) = delete;
    PasswordBackend &operator=(const PasswordBackend &) = delete;

    // The translated name shown to the user.
    virtual QString name() const = 0;

    // The logins of the URL's host key, most recently used first.
    virtual QVector<PasswordEntry> getEntries(const QUrl &url) = 0;
    virtual QVector<PasswordEntry> getAllEntries() = 0;

    virtual void addEntry(const PasswordEntry &entry) = 0;
    // True when the storage accepted the change.
    virtual bool updateEntry(const PasswordEntry &entry) = 0;
    virtual void updateLastUsed(PasswordEntry &entry) = 0;

    virtual void removeEntry(const PasswordEntry &entry) = 0;
    virtual void removeAll() = 0;

    // Called with true when the backend becomes the active one, with false
    // when it stops being active.
    virtual void setActive(bool active);
    bool isActive() const { return m_active; }

    // A backend with settings has an options dialog.
    virtual bool hasSettings() const;
    virtual void showSettings(QWidget *parent);

private:
    bool m_active = false;
};

} // namespace Kv
