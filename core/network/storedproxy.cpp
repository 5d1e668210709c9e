/*
 * Turns the raw proxy values of the settings into one decision: which proxy to show, whether to
 * refuse it, and what to give the engine. fromSettings() collects the values named by keys() and
 * hands them to fromValues(), the path that a reader without the settings object enters directly.
 * The values are kept as read, and the query methods judge them on each call through typeNumber().
 * engineProxy() builds on refusal() and showsManual(), so a change in either reaches the engine.
 */
#include "network/storedproxy.h"

#include "app/settings.h"
#include "app/settingsfilecheck.h"
#include "network/proxyaddress.h"
#include "utils/plaintext.h"

#include <QCoreApplication>

namespace Kv {

namespace {

const QString s_group = QStringLiteral("Proxy-Settings");

QString typeKey()
{
    return s_group + QStringLiteral("/proxyType");
}

QString hostKey()
{
    return s_group + QStringLiteral("/hostName");
}

QString portKey()
{
    return s_group + QStringLiteral("/port");
}

QString userKey()
{
    return s_group + QStringLiteral("/username");
}

QString passwordKey()
{
    return s_group + QStringLiteral("/password");
}

// The stored type as one of the toolkit's types; the system's configuration
// (NoProxy) when there is none, DefaultProxy for a value that is no number.
int typeNumber(const QVariant &type)
{
    if (!type.isValid())
        return QNetworkProxy::NoProxy;
    bool isNumber = false;
    const int number = type.toInt(&isNumber);
    // A number stored as text counts too: "3" gives 3, which is HttpProxy. A word or an empty text
    // gives DefaultProxy, which hasReadableType() rejects.
    return isNumber ? number : int(QNetworkProxy::DefaultProxy);
}

} // namespace

QStringList StoredProxy::keys()
{
    return { typeKey(), hostKey(), portKey(), userKey(), passwordKey(),
        SettingsFileCheck::proxyUnreadLinesKey() };
}

StoredProxy StoredProxy::fromValues(const QVariantHash &values)
{
    StoredProxy proxy;
    // Type and port stay variants because an absent value means something else than an empty one:
    // showsManual() and port() test isValid().
    proxy.m_type = values.value(typeKey());
    proxy.m_host = values.value(hostKey());
    proxy.m_port = values.value(portKey());
    proxy.m_user = values.value(userKey()).toString();
    proxy.m_password = values.value(passwordKey()).toString();
    proxy.m_unreadLines = values.value(SettingsFileCheck::proxyUnreadLinesKey()).toStringList();
    return proxy;
}

StoredProxy StoredProxy::fromSettings()
{
    const Settings settings;
    QVariantHash values;
    for (const QString &key : keys())
        values.insert(key, settings.value(key));
    return fromValues(values);
}

StoredProxy::Refusal StoredProxy::refusal() const
{
    // Unread lines come first: one of them may have held the type, host or port, so the values
    // that did read prove nothing.
    if (!m_unreadLines.isEmpty())
        return UnreadLines;
    if (!hasReadableType())
        return UnreadableType;
    // Host and port count for a manual proxy alone; a bad host left beside the type NoProxy
    // refuses nothing.
    if (showsManual()
        && (ProxyAddress::usableHost(host()).isEmpty() || !ProxyAddress::isUsablePort(port())))
        return UnusableServer;
    return NotRefused;
}

bool StoredProxy::hasReadableType() const
{
    const int type = typeNumber(m_type);
    return type == QNetworkProxy::NoProxy || type == QNetworkProxy::HttpProxy
        || type == QNetworkProxy::Socks5Proxy;
}

bool StoredProxy::showsManual() const
{
    if (!m_type.isValid())
        return !m_unreadLines.isEmpty();
    return typeNumber(m_type) != QNetworkProxy::NoProxy;
}

QNetworkProxy::ProxyType StoredProxy::shownType() const
{
    return typeNumber(m_type) == QNetworkProxy::Socks5Proxy ? QNetworkProxy::Socks5Proxy
                                                             : QNetworkProxy::HttpProxy;
}

QString StoredProxy::unreadFileError() const
{
    for (const QString &line : m_unreadLines) {
        if (line.startsWith(QLatin1String("0: ")))
            return line.mid(3);
    }
    return QString();
}

QStringList StoredProxy::shownUnreadLines() const
{
    QStringList shown;
    for (const QString &unread : m_unreadLines) {
        const int colon = unread.indexOf(QLatin1String(": "));
        if (colon < 0 || unread.startsWith(QLatin1String("0: ")))
            continue;
        QString text = unread.mid(colon + 2);
        const int password = text.indexOf(QLatin1String("password"), 0, Qt::CaseInsensitive);
        // The cut falls right after the 8 letters of "password", before the text is bounded, so
        // nothing that follows the word is shown.
        if (password >= 0)
            text = text.left(password + 8) + QChar(0x2026);
        shown.append(QCoreApplication::translate("Kv::StoredProxy", "line %1: %2")
                         .arg(unread.left(colon), PlainText::bounded(text)));
    }
    return shown;
}

int StoredProxy::port() const
{
    // A stored port that is no number becomes 0 here, not 8080, and refusal() passes it to
    // isUsablePort().
    return m_port.isValid() ? m_port.toInt() : 8080;
}

QNetworkProxy StoredProxy::engineProxy() const
{
    // A refused proxy also comes back as NoProxy, so callers must ask isRefused() first: the
    // result alone does not tell the two apart.
    if (isRefused() || !showsManual())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(shownType(), ProxyAddress::usableHost(host()), quint16(port()), m_user,
        m_password);
}

} // namespace Kv
