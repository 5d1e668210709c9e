#pragma once

#include "kelvracore_export.h"

#include <QByteArrayList>
#include <QString>

namespace Kv {

// The requests later starts handed over that this start told their senders
// it took, kept in the profile until they are surely opened: those that came
// while the start was still on its way to its windows, answered at once (the
// start may wait for the person a long while), and each one the browser
// opens, for a moment after (see Application::messageReceived()). A start
// that is quit, or ends on a crash, before then leaves them to the next start
// of the profile, which opens them.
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
    // Lets go of one equal to each of `requests` (the file goes with the
    // last one).
    void remove(const QByteArrayList &requests);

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
