/*
 * Holds the ad blocker's filter lists and settings and decides what happens to a request. load()
 * turns the list files of the profile into subscriptions, has the matcher build its index and only
 * then installs the interceptor; block() asks that index and blocks or redirects the request.
 * Later changes to a list reach the matcher through the list's subscriptionChanged signal. The
 * custom list stays last in m_subscriptions, and m_loaded guards against both a repeated load and
 * a save before loading. The single instance is made on first use and deleted when the application
 * object goes.
 */
#include "adblock/manager.h"

#include "adblock/customlist.h"
#include "adblock/listheader.h"
#include "adblock/matcher.h"
#include "adblock/request.h"
#include "adblock/rule.h"
#include "adblock/ruleindex.h"
#include "adblock/subscription.h"
#include "adblock/urlinterceptor.h"
#include "app/application.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "app/settings.h"
#include "network/networkmanager.h"
#include "utils/plaintext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineUrlRequestInfo>

namespace Kv::ADB {

namespace {

Q_LOGGING_CATEGORY(lcAdBlock, "kelvra.adblock")

const QString s_group = QStringLiteral("AdBlock-Settings");

QMutex s_instanceMutex;
std::atomic<Manager *> s_instance { nullptr };
bool s_instanceDeleted = false;

void deleteInstance()
{
    // The pointer is cleared and the flag set before the delete, so that instance() called while
    // the manager is being destroyed gives null and does not build a second one.
    Manager *manager = s_instance.exchange(nullptr);
    {
        QMutexLocker locker(&s_instanceMutex);
        s_instanceDeleted = true;
    }
    delete manager;
}

NetworkManager *networkManager()
{
    Application *app = Application::instance();
    return app ? app->networkManager() : nullptr;
}

QString adblockFolder()
{
    return DataPaths::currentProfilePath() + QStringLiteral("/adblock");
}

// Titles and addresses are the first two lines of a list's file; one that
// would not read back as written is refused.
bool fitsHeaderLine(const QString &prefix, const QString &text)
{
    // The prefix counts too: with the seven characters of "Title: ", a title of 1017 characters
    // still fits into 1024 and one of 1018 is refused. A line break would push the rest of the
    // text into the next header line.
    return prefix.size() + text.size() <= ListHeader::lineLimit
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

// Only lists from the web are taken from links.
bool isListAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

Manager::Manager(QObject *parent)
    : QObject(parent)
    , m_matcher(new Matcher(this))
    , m_interceptor(new UrlInterceptor(this))
    , m_updateTimer(new QTimer(this))
{
    // Lists older than five days are updated a minute after the load, when
    // the first pages of the run are done.
    m_updateTimer->setObjectName(QStringLiteral("adblock-update-timer"));
    m_updateTimer->setSingleShot(true);
    m_updateTimer->setTimerType(Qt::CoarseTimer);
    m_updateTimer->setInterval(60000);
    connect(m_updateTimer, &QTimer::timeout, this, &Manager::updateAllSubscriptions);
    // Comes last, because load() uses the matcher, the interceptor and the timer.
    load();
}

Manager::~Manager()
{
    // The interceptor is taken out of the network manager while it still exists; it, the matcher
    // and the timer are children and go later, in QObject's destructor. The lists are deleted
    // here, ahead of the matcher they are connected to.
    if (NetworkManager *network = networkManager())
        network->removeUrlInterceptor(m_interceptor);
    qDeleteAll(m_subscriptions);
    m_subscriptions.clear();
}

Manager *Manager::instance()
{
    if (Manager *manager = s_instance.load(std::memory_order_acquire))
        return manager;

    QMutexLocker locker(&s_instanceMutex);
    if (s_instanceDeleted)
        return nullptr;
    // Another thread may have made the instance while this one waited for the lock, hence the
    // second test. The constructor runs load() with the lock held, so nothing it reaches may call
    // instance(): QMutex is not recursive and the thread would wait for itself.
    if (!s_instance.load()) {
        s_instance.store(new Manager(), std::memory_order_release);
        qAddPostRoutine(deleteInstance);
    }
    return s_instance.load();
}

void Manager::reloadUserStyleSheet()
{
    // The application re-installs the user's own sheet; the ad blocker's
    // sheets are not part of it.
    Application *app = Application::instance();
    if (app && app->metaObject()->indexOfSlot("reloadUserStyleSheet()") >= 0)
        QMetaObject::invokeMethod(app, "reloadUserStyleSheet");
}

// Runs from the constructor and again from setEnabled(true). While the blocker is off it reads the
// settings but leaves m_loaded false, so that a later call does the full load.
void Manager::load()
{
    if (m_loaded)
        return;

    QDateTime lastUpdate;
    {
        Settings settings;
        settings.beginGroup(s_group);
        lastUpdate = settings.value(QStringLiteral("lastUpdate"), QDateTime()).toDateTime();
        m_enabled = settings.value(QStringLiteral("enabled"), isEnabled()).toBool();
        m_useLimitedEasyList =
            settings.value(QStringLiteral("useLimitedEasyList"), m_useLimitedEasyList).toBool();
        m_disabledRules = settings.value(QStringLiteral("disabledRules"), QStringList()).toStringList();
        settings.endGroup();
    }

    if (!isEnabled()) {
        if (NetworkManager *network = networkManager())
            network->removeUrlInterceptor(m_interceptor);
        return;
    }

    const QString folder = adblockFolder();
    DataPaths::makeOwnerFolder(folder);

    // A second load (enabled again) keeps the lists it holds and only adds
    // files that are new, so no list is held twice. Files are taken in name
    // order, so that the order of the lists does not depend on the disk.
    QList<Subscription *> added;
    const QFileInfoList files =
        QDir(folder).entryInfoList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : files) {
        // customlist.txt is left to the CustomList made below; taken as an ordinary subscription
        // too, its rules could be held twice.
        if (info.fileName() == QLatin1String("customlist.txt") || holdsFile(info.absoluteFilePath()))
            continue;
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ListHeader header;
        if (!ListHeader::read(file, &header)) {
            qCWarning(lcAdBlock).noquote()
                << "ADB::Manager: Invalid subscription file " + info.absoluteFilePath();
            continue;
        }
        auto *subscription = new Subscription(header.title, this);
        subscription->setUrl(header.url);
        subscription->setFilePath(info.absoluteFilePath());
        insertSubscription(subscription);
        added.append(subscription);
    }

    // The custom list does not count: a profile that has only the user's own rules still gets
    // EasyList, placed first.
    bool hasList = false;
    for (const Subscription *subscription : qAsConst(m_subscriptions))
        hasList = hasList || !qobject_cast<const CustomList *>(subscription);
    if (!hasList) {
        auto *easyList = new Subscription(tr("EasyList"), this);
        easyList->setUrl(Subscription::easyListUrl());
        easyList->setFilePath(folder + QStringLiteral("/easylist.txt"));
        m_subscriptions.prepend(easyList);
        added.prepend(easyList);
    }

    if (!customList()) {
        auto *custom = new CustomList(this);
        m_subscriptions.append(custom);
        added.append(custom);
    }

    // Signals are connected after loading, so that nothing a list emits during its own load asks
    // the matcher for an update; updateNow() below covers all of them at once. Only new lists pass
    // through here, so lists kept from an earlier load are not connected twice.
    for (Subscription *subscription : qAsConst(added)) {
        subscription->loadSubscription(m_disabledRules);
        connectSubscription(subscription);
    }

    if (!lastUpdate.isValid() || lastUpdate.addDays(5) < QDateTime::currentDateTime())
        m_updateTimer->start();

    // The first index is built here, before any request is let through.
    m_matcher->updateNow();
    m_loaded = true;
    if (NetworkManager *network = networkManager())
        network->installUrlInterceptor(m_interceptor);
}

void Manager::save()
{
    // Without a finished load, as while the blocker is off, the members may not mirror what is
    // stored, so nothing is written; setEnabled() and writeDisabledRules() store their own values
    // at once.
    if (!m_loaded)
        return;
    for (Subscription *subscription : qAsConst(m_subscriptions))
        subscription->saveSubscription();

    Settings settings;
    settings.beginGroup(s_group);
    settings.setValue(QStringLiteral("enabled"), isEnabled());
    settings.setValue(QStringLiteral("useLimitedEasyList"), m_useLimitedEasyList);
    settings.setValue(QStringLiteral("disabledRules"), m_disabledRules);
    settings.endGroup();
}

void Manager::setUseLimitedEasyList(bool useLimited)
{
    m_useLimitedEasyList = useLimited;
    for (Subscription *subscription : qAsConst(m_subscriptions)) {
        if (subscription->url() == Subscription::easyListUrl())
            subscription->updateSubscription();
    }
}

Subscription *Manager::subscriptionByName(const QString &name) const
{
    for (Subscription *subscription : m_subscriptions) {
        if (subscription->title() == name)
            return subscription;
    }
    return nullptr;
}

CustomList *Manager::customList() const
{
    for (Subscription *subscription : m_subscriptions) {
        if (auto *list = qobject_cast<CustomList *>(subscription))
            return list;
    }
    return nullptr;
}

void Manager::addDisabledRule(const QString &filter)
{
    m_disabledRules.append(filter);
    writeDisabledRules();
}

void Manager::removeDisabledRule(const QString &filter)
{
    // The settings are written only if the filter was listed; CustomList::removeRule() calls this
    // for every rule it removes, switched off or not.
    if (m_disabledRules.removeOne(filter))
        writeDisabledRules();
}

void Manager::writeDisabledRules()
{
    // Switched-off rules are kept at once, not only at quit, so a crash keeps
    // them too; also while the blocker is off, since the lists stay on the
    // preference page and the next load reads the list back from here.
    Settings settings;
    settings.setValue(s_group + QStringLiteral("/disabledRules"), m_disabledRules);
}

// Returns whether the link was a subscription link, not whether a list was added: false only if
// the title or location is missing, true also for a refused address or a question still open.
bool Manager::addSubscriptionFromUrl(const QUrl &url)
{
    QString title;
    QString location;
    const QUrlQuery query(url);
    // Values are fully decoded, so a "%0A" in the title arrives here as a real line break and
    // fitsHeaderLine() refuses it. Of repeated keys the last one counts.
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("location"))
            location = item.second;
        else if (item.first == QLatin1String("title"))
            title = item.second;
    }
    if (title.isEmpty() || location.isEmpty())
        return false;

    const QUrl address(location, QUrl::TolerantMode);
    if (!isListAddress(address) || !fitsHeaderLine(QStringLiteral("Title: "), title)
        || !fitsHeaderLine(QStringLiteral("Url: "), location)) {
        qCWarning(lcAdBlock).noquote()
            << "ADB::Manager: Refused subscription link to " + address.toDisplayString();
        return true;
    }

    // The page's link is outside input: its title is shown as text, with the
    // address the list will be fetched from, each of a bounded length. The
    // question does not hold up the navigation that brought the link.
    auto *box = new QMessageBox(QMessageBox::Question, tr("AdBlock Subscription"),
        tr("Do you want to add <b>%1</b> subscription?").arg(PlainText::escaped(title))
            + QStringLiteral("<br><br>") + PlainText::escaped(address.toDisplayString()),
        QMessageBox::Yes | QMessageBox::No);
    box->setTextFormat(Qt::RichText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // The method has returned by the time the user answers, so title and location are captured by
    // value. With the manager as context, the connection ends if it goes first.
    connect(box, &QMessageBox::finished, this, [this, box, title, location] {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes)
            addSubscription(title, location);
    });
    box->show();
    return true;
}

// Example: "My/List: A" becomes "my-list a.txt": lower case, the slash turned into a hyphen, the
// colon dropped. No separator is left, so the title cannot name another folder.
QString Manager::subscriptionFileName(const QString &title)
{
    QString name = title.toLower();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : qAsConst(name)) {
        if (QStringLiteral("\\:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f
            || c.category() == QChar::Other_Control) {
            continue;
        }
        clean += c;
    }
    // A leading dot would hide the file from the folder scan.
    int start = 0;
    while (start < clean.size() && (clean.at(start) == QLatin1Char('.') || clean.at(start).isSpace()))
        ++start;
    clean = clean.mid(start).trimmed();
    // The limit is in UTF-8 bytes, as common file systems allow 255 per name; the rest leaves room
    // for ".txt" and a number. 150 two-byte characters, 300 bytes, are cut to 100.
    while (clean.toUtf8().size() > 200)
        clean.chop(1);
    if (clean.isEmpty() || clean == QLatin1String("customlist"))
        clean = QStringLiteral("subscription");
    return clean + QStringLiteral(".txt");
}

Subscription *Manager::addSubscription(const QString &title, const QString &url)
{
    if (title.isEmpty() || url.isEmpty())
        return nullptr;
    if (!fitsHeaderLine(QStringLiteral("Title: "), title) || !fitsHeaderLine(QStringLiteral("Url: "), url)) {
        qCWarning(lcAdBlock) << "ADB::Manager: Refused subscription title or address that does not fit one line";
        return nullptr;
    }

    const QString folder = adblockFolder();
    DataPaths::makeOwnerFolder(folder);
    const QString path = Application::ensureUniqueFilename(
        folder + QLatin1Char('/') + subscriptionFileName(title), QStringLiteral("(%1)"));

    if (!SaveFailure::save(path, ListHeader::lines(title, url) + "[Adblock Plus 2.0]"))
        return nullptr;

    auto *subscription = new Subscription(title, this);
    subscription->setUrl(QUrl(url, QUrl::TolerantMode));
    subscription->setFilePath(path);
    subscription->loadSubscription(m_disabledRules);
    insertSubscription(subscription);
    connectSubscription(subscription);
    return subscription;
}

bool Manager::removeSubscription(Subscription *subscription)
{
    // contains() compares only the pointer, so an unknown one is turned away before it is
    // followed. Once this method returns true, the caller's pointer is dead.
    if (!m_subscriptions.contains(subscription) || !subscription->canBeRemoved())
        return false;
    QFile::remove(subscription->filePath());
    m_subscriptions.removeOne(subscription);
    // The index keeps the list's rules alive until the new one replaces it.
    m_matcher->update();
    delete subscription;
    return true;
}

void Manager::insertSubscription(Subscription *subscription)
{
    // The custom list stays last.
    if (!m_subscriptions.isEmpty() && qobject_cast<CustomList *>(m_subscriptions.last()))
        m_subscriptions.insert(m_subscriptions.size() - 1, subscription);
    else
        m_subscriptions.append(subscription);
}

bool Manager::holdsFile(const QString &path) const
{
    for (const Subscription *subscription : m_subscriptions) {
        if (QFileInfo(subscription->filePath()).absoluteFilePath() == path)
            return true;
    }
    return false;
}

void Manager::connectSubscription(Subscription *subscription)
{
    connect(subscription, &Subscription::subscriptionUpdated, this, &Manager::reloadUserStyleSheet);
    connect(subscription, &Subscription::subscriptionChanged, m_matcher, &Matcher::update);
}

QString Manager::elementHidingRules(const QUrl &url) const
{
    if (!isEnabled() || !canRunOnScheme(url.scheme().toLower()) || m_matcher->adBlockDisabledForUrl(url))
        return QString();
    return m_matcher->elementHidingRules();
}

QString Manager::elementHidingRulesForDomain(const QUrl &url) const
{
    if (!isEnabled() || !canRunOnScheme(url.scheme().toLower()) || m_matcher->adBlockDisabledForUrl(url))
        return QString();
    return m_matcher->elementHidingRulesForDomain(url.host(QUrl::FullyDecoded));
}

bool Manager::canRunOnScheme(const QString &scheme) const
{
    return RuleIndex::canRunOnScheme(scheme);
}

// Example: a filter with the text "%26" is stored as "%2526" and decodes to "%26" again; left
// alone it would come out as "&".
QUrl Manager::blockedPageUrl(const QString &filter, const QString &listTitle)
{
    QUrl url(QStringLiteral("kelvra:adblock"));
    QUrlQuery query;
    // QUrlQuery encodes the delimiters; a "%" of the text must stay a
    // character and not start an escape.
    const auto encode = [](QString text) {
        return text.replace(QLatin1Char('%'), QLatin1String("%25"));
    };
    query.addQueryItem(QStringLiteral("rule"), encode(filter));
    query.addQueryItem(QStringLiteral("subscription"), encode(listTitle));
    url.setQuery(query);
    return url;
}

bool Manager::block(QWebEngineUrlRequestInfo &request)
{
    // setEnabled(false) does not itself remove the interceptor, so this test is what lets requests
    // pass while the blocker is off.
    if (!isEnabled())
        return false;

    // The index answering holds the rule and its list's title while they are used.
    const std::shared_ptr<const RuleIndex> index = m_matcher->index();
    QString listTitle;
    const Rule *rule = index->matchRequest(Request(request), &listTitle);
    if (!rule)
        return false;

    if (request.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        request.redirect(blockedPageUrl(rule->filter(), listTitle));
    else
        request.block(true);
    return true;
}

void Manager::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);

    Settings settings;
    // Must precede load(), which reads "enabled" back from the settings; with the old false still
    // stored it would switch the blocker off again and return.
    settings.setValue(s_group + QStringLiteral("/enabled"), enabled);

    // Clearing m_loaded lets the next load() run in full and keeps save() idle meanwhile. The
    // lists stay in m_subscriptions.
    if (enabled)
        load();
    else
        m_loaded = false;
    reloadUserStyleSheet();
}

void Manager::updateAllSubscriptions()
{
    for (Subscription *subscription : qAsConst(m_subscriptions))
        subscription->updateSubscription();
    // load() compares this time in later runs. It is taken once the updates have been asked for,
    // whatever becomes of each.
    Settings settings;
    settings.setValue(s_group + QStringLiteral("/lastUpdate"), QDateTime::currentDateTime());
}

QDialog *Manager::showDialog()
{
    return nullptr;
}

void Manager::showRule()
{
}

} // namespace Kv::ADB
