#include "network/refusedproxyswitches.h"

#include "network/storedproxy.h"

#include <QCoreApplication>
#include <QStringList>

namespace Kv {

namespace {

// Real-time connections send no datagram past the proxy.
const QByteArray s_policySwitch = QByteArrayLiteral("force-webrtc-ip-handling-policy");
const QByteArray s_policy = QByteArrayLiteral("disable_non_proxied_udp");
// With this feature the engine looks a ".local" host up by multicast queries
// of its own (and answers for names it makes up for this machine's
// addresses); without it, such a name goes to the process's resolver like
// any other, whose gate turns it down under a manual or refused proxy.
const QByteArray s_featuresSwitch = QByteArrayLiteral("disable-features");
const QByteArray s_multicastNames = QByteArrayLiteral("WebRtcHideLocalIpsWithMdns");

// The switch a word sets, as the engine reads it ("--name=value" or
// "-name=value"), and where its value starts (after the '=', or the word's
// length when it has none); empty when the word is no switch.
QByteArray switchName(const QByteArray &word, int *valueStart)
{
    const int prefix = word.startsWith("--") ? 2 : word.startsWith('-') ? 1 : 0;
    if (prefix == 0 || word.size() == prefix)
        return QByteArray();
    const int equals = word.indexOf('=', prefix);
    *valueStart = equals < 0 ? word.size() : equals + 1;
    return word.mid(prefix, (equals < 0 ? word.size() : equals) - prefix);
}

} // namespace

bool RefusedProxySwitches::areNeededFor(const StoredProxy &proxy)
{
    return proxy.isRefused() || proxy.showsManual();
}

QByteArrayList RefusedProxySwitches::added(const QByteArrayList &commandLine)
{
    QByteArrayList result = commandLine;
    bool policySet = false;
    bool featuresSet = false;
    for (int i = 1; i < result.size() && result.at(i) != "--"; ++i) {
        QByteArray &word = result[i];
        int valueStart = 0;
        const QByteArray name = switchName(word, &valueStart);
        if (name == s_policySwitch) {
            word = "--" + s_policySwitch + '=' + s_policy;
            policySet = true;
        } else if (name == s_featuresSwitch) {
            const QByteArray features = word.mid(valueStart);
            word = "--" + s_featuresSwitch + '='
                + (features.isEmpty() ? s_multicastNames : features + ',' + s_multicastNames);
            featuresSet = true;
        }
    }
    const int first = result.isEmpty() ? 0 : 1;
    if (!featuresSet)
        result.insert(first, "--" + s_featuresSwitch + '=' + s_multicastNames);
    if (!policySet)
        result.insert(first, "--" + s_policySwitch + '=' + s_policy);
    return result;
}

QByteArray RefusedProxySwitches::addedToVariable(const QByteArray &flags)
{
    // The program's name stands first for the engine too.
    QByteArrayList words = added(QByteArrayList { QByteArray() } + variableWords(flags));
    words.removeFirst();
    for (QByteArray &word : words) {
        if (word.contains(' '))
            word = '"' + word + '"';
    }
    return words.join(' ');
}

QByteArrayList RefusedProxySwitches::variableWords(const QByteArray &flags)
{
    QByteArrayList words;
    QByteArray word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : flags) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord && !word.isEmpty())
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool RefusedProxySwitches::areIn(const QByteArrayList &commandLine)
{
    // The engine goes by the last of a switch given twice.
    bool policy = false;
    bool multicastNamesOff = false;
    for (int i = 1; i < commandLine.size() && commandLine.at(i) != "--"; ++i) {
        const QByteArray &word = commandLine.at(i);
        int valueStart = 0;
        const QByteArray name = switchName(word, &valueStart);
        if (name == s_policySwitch)
            policy = word.mid(valueStart) == s_policy;
        else if (name == s_featuresSwitch)
            multicastNamesOff = word.mid(valueStart).split(',').contains(s_multicastNames);
    }
    return policy && multicastNamesOff;
}

bool RefusedProxySwitches::wereGivenToTheEngine()
{
    const char *const chromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QStringList arguments = QCoreApplication::arguments();
    QByteArrayList commandLine { arguments.isEmpty() ? QByteArray()
                                                     : arguments.first().toLocal8Bit() };
    if (qEnvironmentVariableIsSet(chromiumFlags)) {
        commandLine += variableWords(qgetenv(chromiumFlags));
    } else {
        for (int i = 1; i < arguments.size(); ++i)
            commandLine.append(arguments.at(i).toLocal8Bit());
    }
    return areIn(commandLine);
}

} // namespace Kv
