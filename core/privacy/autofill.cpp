/*
 * Turns submitted login forms into stored logins and puts stored logins back into pages. A script
 * added to the web profile reports submissions from the page; saveForm() compares each one with
 * what is stored and, if something is new, puts a notification on the view. After a load,
 * completePage() reads the site's logins and fills the first one where isFilledAutomatically()
 * allows it. Both paths first ask isStoringEnabled(), which combines the user's setting with the
 * exceptions table. The logins themselves are read and written through the password manager
 * created here.
 */
#include "privacy/autofill.h"

#include "app/application.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "privacy/autofillnotification.h"
#include "privacy/passwordmanager.h"
#include "web/webpage.h"
#include "web/webview.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPointer>
#include <QSqlQuery>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace Kv {

namespace {

// Runs in the main world of every document and frame once it is ready, and
// reports each submitted form that holds a password to the browser through
// the page's external object.
const char s_captureScript[] = R"JS((function() {
    if (!document.documentElement)
        return;

    function findUsername(inputs) {
        var tests = [
            function(e) { return e.type.toLowerCase() == 'text' && e.name.indexOf('user') != -1; },
            function(e) { return e.type.toLowerCase() == 'text' && e.name.indexOf('name') != -1; },
            function(e) { return e.type.toLowerCase() == 'text'; },
            function(e) { return e.type.toLowerCase() == 'email'; }
        ];
        for (var t = 0; t < tests.length; ++t) {
            for (var i = 0; i < inputs.length; ++i) {
                if (inputs[i].value.length && tests[t](inputs[i]))
                    return inputs[i].value;
            }
        }
        return '';
    }

    function registerForm(form) {
        form.addEventListener('submit', function() {
            var inputs = form.getElementsByTagName('input');
            var data = '';
            var password = '';
            for (var i = 0; i < inputs.length; ++i) {
                var input = inputs[i];
                var type = input.type.toLowerCase();
                if (type != 'text' && type != 'password' && type != 'email')
                    continue;
                if (!password && type == 'password')
                    password = input.value;
                data += encodeURIComponent(input.name) + '=' + encodeURIComponent(input.value) + '&';
            }
            if (!password)
                return;
            data = data.substring(0, data.length - 1);
            external.autoFill.formSubmitted(window.location.href, findUsername(inputs), password, data);
        }, true);
    }

    for (var i = 0; i < document.forms.length; ++i)
        registerForm(document.forms[i]);

    var observer = new MutationObserver(function(mutations) {
        for (var m = 0; m < mutations.length; ++m) {
            var nodes = mutations[m].addedNodes;
            for (var n = 0; n < nodes.length; ++n) {
                if (nodes[n].tagName && nodes[n].tagName.toLowerCase() == 'form')
                    registerForm(nodes[n]);
            }
        }
    });
    observer.observe(document.documentElement, { childList: true });
})())JS";

// %1 is a JavaScript string literal of the form data.
const char s_fillScript[] = R"JS((function() {
    var data = %1.split('&');
    var inputs = document.getElementsByTagName('input');
    for (var i = 0; i < data.length; ++i) {
        var pair = data[i].split('=');
        if (pair.length != 2)
            continue;
        var key, value;
        try {
            key = decodeURIComponent(pair[0]);
            value = decodeURIComponent(pair[1]);
        } catch (e) {
            continue;
        }
        for (var j = 0; j < inputs.length; ++j) {
            var input = inputs[j];
            var type = input.type.toLowerCase();
            if ((type == 'text' || type == 'password' || type == 'email') && input.name == key)
                input.value = value;
        }
    }
})())JS";

const QString s_storingKey = QStringLiteral("Settings/savePasswordsOnSites");

QString jsStringLiteral(const QString &text)
{
    // A JSON array of one string: its only element is a JavaScript string
    // literal with every quote, backslash and control character escaped.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets and keeps the quotes: the text a"b gives ["a\"b"] as an array
    // and "a\"b" as the result.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

// The settings are read before the early return, so m_isStoring is right even when there is no
// profile to install the script in.
AutoFill::AutoFill(QObject *parent)
    : QObject(parent)
    , m_manager(new PasswordManager(this))
{
    loadSettings();

    // Without the browser's web engine profile (a tool or a unit test) there
    // are no pages to capture forms in.
    Application *app = Application::instance();
    QWebEngineProfile *profile = app ? app->webProfile() : nullptr;
    if (!profile)
        return;

    QWebEngineScript script;
    script.setName(QStringLiteral("_kelvra_autofill"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    // The script calls external.autoFill, which is published to page scripts, so it has to share
    // their world.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(s_captureScript));
    profile->scripts()->insert(script);
}

// Reads the switch into m_isStoring, which isStoringEnabled() consults without going back to the
// settings. After the setting changes, this has to run again to take effect. A missing key counts
// as switched on.
void AutoFill::loadSettings()
{
    Settings settings;
    m_isStoring = settings.value(s_storingKey, true).toBool();
}

// The setting is tested first, so no query runs while storing is off.
bool AutoFill::isStoringEnabled(const QUrl &url)
{
    if (!m_isStoring)
        return false;

    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT count(id) FROM autofill_exceptions WHERE server=?"));
    query.addBindValue(exceptionKey(url));
    query.exec();
    // A count yields a row even for an empty table, so having none means the query failed. The
    // site is then treated as blocked.
    if (!query.next())
        return false;
    return query.value(0).toInt() <= 0;
}

// Uses the same key as the lookup in isStoringEnabled(). It does not look for an existing row: the
// lookup only asks whether the count is above zero, so a repeated row makes no difference there.
void AutoFill::blockStoringForUrl(const QUrl &url)
{
    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("INSERT INTO autofill_exceptions (server) VALUES (?)"));
    query.addBindValue(exceptionKey(url));
    query.exec();
}

QString AutoFill::exceptionKey(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    return host.isEmpty() ? url.toString() : host;
}

// Answers false for a blocked site even if logins for it are still in the store.
bool AutoFill::isStored(const QUrl &url)
{
    if (!isStoringEnabled(url))
        return false;
    return !m_manager->getEntries(url).isEmpty();
}

// Does not check the exceptions, unlike isStored(); a caller that must respect them checks first.
QVector<PasswordEntry> AutoFill::getFormData(const QUrl &url)
{
    return m_manager->getEntries(url);
}

QVector<PasswordEntry> AutoFill::getAllFormData()
{
    return m_manager->getAllEntries();
}

void AutoFill::updateLastUsed(PasswordEntry &entry)
{
    m_manager->updateLastUsed(entry);
}

// Leaves the form data empty. fillScript() turns such an entry into a script that changes nothing,
// because its single empty piece has no "=".
void AutoFill::addEntry(const QUrl &url, const QString &name, const QString &pass)
{
    PasswordEntry entry;
    entry.host = PasswordManager::createHost(url);
    entry.username = name;
    entry.password = pass;
    m_manager->addEntry(entry);
}

void AutoFill::addEntry(const QUrl &url, const PageFormData &formData)
{
    PasswordEntry entry;
    entry.host = PasswordManager::createHost(url);
    entry.username = formData.username;
    entry.password = formData.password;
    entry.data = formData.postData;
    m_manager->addEntry(entry);
}

// The entry is built from the address and sets neither an id nor form data. To keep those, pass an
// entry read from the store to the other overload.
void AutoFill::updateEntry(const QUrl &url, const QString &name, const QString &pass)
{
    PasswordEntry entry;
    entry.host = PasswordManager::createHost(url);
    entry.username = name;
    entry.password = pass;
    m_manager->updateEntry(entry);
}

bool AutoFill::updateEntry(const PasswordEntry &entry)
{
    return m_manager->updateEntry(entry);
}

void AutoFill::removeEntry(const PasswordEntry &entry)
{
    m_manager->removeEntry(entry);
}

void AutoFill::removeAllEntries()
{
    m_manager->removeAllEntries();
}

// Private browsing and blocked sites are turned away before any login is read, so they cause no
// master password prompt.
void AutoFill::saveForm(WebPage *page, const QUrl &frameUrl, const PageFormData &formData)
{
    Application *app = Application::instance();
    if (!page || (app && app->privateBrowsing()) || !isStoringEnabled(frameUrl))
        return;

    // Reading the logins may ask for the master password; the page can be
    // closed meanwhile.
    QPointer<WebPage> guard(page);

    // Stays default-constructed unless a stored login has the submitted user name. With ana/old
    // stored, submitting ana/new fills it with the stored entry carrying the new password, while
    // submitting bob/new leaves it empty.
    PasswordEntry updateData;
    if (isStored(frameUrl)) {
        const QVector<PasswordEntry> list = getFormData(frameUrl);
        for (const PasswordEntry &stored : list) {
            if (stored.username != formData.username)
                continue;
            updateData = stored;
            // Comes before the password comparison, so a login submitted unchanged is still marked
            // as used although no notification follows.
            updateLastUsed(updateData);
            if (stored.password == formData.password)
                return;
            updateData.username = formData.username;
            updateData.password = formData.password;
            updateData.data = formData.postData;
            break;
        }
    }

    // The view is checked as well as the page, since the notification is shown on the view.
    if (!guard || !guard->view())
        return;
    guard->view()->addNotification(new AutoFillNotification(frameUrl, formData, updateData));
}

// Returns the logins whether or not they were filled in, so that the caller can offer them. A
// blocked site gets an empty list.
QVector<PasswordEntry> AutoFill::completePage(WebPage *page, const QUrl &url)
{
    if (!page || !isStoringEnabled(url))
        return {};

    QPointer<WebPage> guard(page);
    const QVector<PasswordEntry> list = getFormData(url);
    // The script is built from the first entry, so an empty list must stop here. If the page was
    // closed during the read, the list is still returned but nothing is run.
    if (list.isEmpty() || !guard)
        return list;

    // Elsewhere the logins are only offered, through the key icon.
    if (isFilledAutomatically(url))
        guard->runJavaScript(fillScript(list.first().data), QWebEngineScript::ApplicationWorld);
    return list;
}

bool AutoFill::isFilledAutomatically(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    return QHostAddress(host).isLoopback();
}

QByteArray AutoFill::exportPasswords()
{
    QMessageBox::critical(nullptr, tr("No"), tr("You can't export password yet"));
    return QByteArray();
}

bool AutoFill::importPasswords(const QByteArray &data)
{
    Q_UNUSED(data)
    QMessageBox::critical(nullptr, tr("No"), tr("You can't import password yet"));
    return false;
}

QString AutoFill::fillScript(const QByteArray &data)
{
    // Only the part before the first NUL byte is used; data without one is taken whole.
    const int nul = data.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? data : data.left(nul));
    // A single arg() call does not scan the inserted text again, so percent sequences in the form
    // data, such as %20 or %1, reach the script unchanged.
    return QString::fromLatin1(s_fillScript).arg(jsStringLiteral(text));
}

} // namespace Kv
