#pragma once

#include "kelvracore_export.h"

#include <QNetworkProxy>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

namespace Kv {

// The proxy the settings hold (the group "Proxy-Settings"), read one way
// for everyone who goes by it: the launcher (before the engine starts), the
// network manager (the process-wide proxy) and the Proxy page. From the
// same values they reach the same answer: what the page shows, and either
// the engine gets that proxy, or the proxy is refused and nothing goes out.
// It never goes out direct while the page shows a manual proxy.
//
// The stored proxy is refused whenever it cannot be known for sure: lines
// of its settings that did not read, or not as the Proxy page writes them
// (kept under "unreadLines" by the start-up check of the file, until a
// choice is saved; see SettingsFileCheck::isProxyInDoubt()), a type the
// page cannot show as it works, or a host or port the engine cannot use.
class KELVRA_CORE_EXPORT StoredProxy
{
public:
    enum Refusal {
        NotRefused,
        // Lines of its settings did not read, or the file did not.
        UnreadLines,
        // A type other than HTTP, SOCKS5 and the system's configuration: a
        // word, an empty value, or a number the preferences never write (the
        // engine sends all or part of the traffic direct with the toolkit's
        // default and caching types, while the page shows a manual proxy).
        UnreadableType,
        // A host or port the web engine cannot use (ProxyAddress).
        UnusableServer,
    };

    // The keys, group and all, that a reader before the settings object
    // (the launcher) reads.
    static QStringList keys();
    // From the values of keys() (invalid when absent).
    static StoredProxy fromValues(const QVariantHash &values);
    // From the browser's settings.
    static StoredProxy fromSettings();

    Refusal refusal() const;
    bool isRefused() const { return refusal() != NotRefused; }

    // Whether there is no stored type (the system's configuration) or one of
    // HTTP, SOCKS5 and the system's configuration.
    bool hasReadableType() const;

    // What the Proxy page shows. The manual choice for every stored type but
    // the system's configuration, and for a proxy whose type line did not
    // read; its list shows SOCKS5 for that type, HTTP for every other.
    bool showsManual() const;
    QNetworkProxy::ProxyType shownType() const;
    QString host() const { return m_host.toString(); }
    // The stored port, 8080 when there is none.
    int port() const;
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The stored type as a text, to name it: a number, or what stands there.
    QString typeText() const { return m_type.toString(); }
    // The lines of its settings that did not read, "N: text" with N their
    // number in the file they were read from; "0: why" for a file that was
    // not read (see SettingsFileCheck::unreadProxyLines).
    QStringList unreadLines() const { return m_unreadLines; }
    // Why the file was not read, when that is why the proxy is not known.
    QString unreadFileError() const;
    // The lines that did not read as a person is shown them ("line N:
    // text"), the password hidden as in its field, each of a length a
    // message can lay out.
    QStringList shownUnreadLines() const;

    // What the engine is given while the proxy is not refused: the manual
    // proxy with its host in the form the engine takes, or a proxy of type
    // NoProxy for the system's configuration.
    QNetworkProxy engineProxy() const;

private:
    QVariant m_type;
    QVariant m_host;
    QVariant m_port;
    QString m_user;
    QString m_password;
    QStringList m_unreadLines;
};

} // namespace Kv
