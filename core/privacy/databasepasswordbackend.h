#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordbackend.h"

namespace Kv {

// The default login backend: logins in plain text in the table "autofill"
// of the profile's browsing-data database.
class KELVRA_CORE_EXPORT DatabasePasswordBackend : public PasswordBackend
{
public:
    DatabasePasswordBackend() = default;

    QString name() const override;

    QVector<PasswordEntry> getEntries(const QUrl &url) override;
    QVector<PasswordEntry> getAllEntries() override;

    void addEntry(const PasswordEntry &entry) override;
    bool updateEntry(const PasswordEntry &entry) override;
    void updateLastUsed(PasswordEntry &entry) override;

    void removeEntry(const PasswordEntry &entry) override;
    void removeAll() override;

    // Stores a login like addEntry() and answers the id of the new row, or
    // a null id when nothing was stored (an HTTP login whose host has rows
    // already, or a failed write). Moves between backends rely on it before
    // they delete the source.
    QVariant storeEntry(const PasswordEntry &entry);
    // Deletes one login like removeEntry(); false when the row may still be there.
    bool deleteEntry(const PasswordEntry &entry);
};

} // namespace Kv
