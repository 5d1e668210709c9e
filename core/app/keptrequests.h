#pragma once

#include "kelvracore_export.h"

#include <QByteArrayList>
#include <QString>

namespace Kv {

// The requests later starts handed over while this start was still on its
// way to its windows: their senders were told at once that they were taken
// (the start may wait for the person a long while), so they are kept in the
// profile from then until they are opened. A start that is quit, or ends on
// a crash, before its windows are there leaves them to the next start of the
// profile, which opens them.
//
// The file holds one request a line, in Base64: a request may hold any byte.
class KELVRA_CORE_EXPORT KeptRequests
{
public:
    // The file's name in the profile folder.
    static const QString FileName;

    explicit KeptRequests(const QString &path);

    // Reads what an earlier start left. A line that does not read is left
    // out, with a warning, and the file as it was set aside.
    void load();
    const QByteArrayList &requests() const { return m_requests; }
    bool contains(const QByteArray &request) const { return m_requests.contains(request); }
    // Keeps one more; false, and nothing kept, when the file cannot be
    // written.
    bool add(const QByteArray &request);
    // Lets go of one equal to `request` (the file goes with the last one).
    void remove(const QByteArray &request);

    static QByteArray fileBytes(const QByteArrayList &requests);
    // The requests of the file's bytes; `damaged` counts the lines left out.
    static QByteArrayList fromFileBytes(const QByteArray &bytes, int *damaged = nullptr);

private:
    bool write(const QByteArrayList &requests);
    void setAside(const QString &reason);

    QString m_path;
    QByteArrayList m_requests;
};

} // namespace Kv
