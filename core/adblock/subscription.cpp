#include "adblock/subscription.h"

#include "adblock/listheader.h"
#include "adblock/manager.h"
#include "adblock/rule.h"
#include "app/application.h"
#include "app/savefailure.h"
#include "network/networkmanager.h"

#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace Kv::ADB {

namespace {

Q_LOGGING_CATEGORY(lcAdBlock, "kelvra.adblock")

// The first three lines of a subscription file are read with the header's
// line limit; a longer line goes on as the next one.
constexpr int s_headerLineLimit = ListHeader::lineLimit;

// Reads one line of text at position, at most limit characters (0: no
// limit), and moves position behind it. A carriage return before the line
// feed is dropped.
QString readLine(const QString &text, int *position, int limit)
{
    const int start = *position;
    int end = text.indexOf(QLatin1Char('\n'), start);
    const int lineEnd = end < 0 ? text.size() : end;
    if (limit > 0 && lineEnd - start > limit) {
        *position = start + limit;
        return text.mid(start, limit);
    }
    *position = end < 0 ? text.size() : end + 1;
    int length = lineEnd - start;
    if (length > 0 && text.at(lineEnd - 1) == QLatin1Char('\r'))
        --length;
    return text.mid(start, length);
}

Manager *managerOf(const QObject *subscription)
{
    return qobject_cast<Manager *>(subscription->parent());
}

} // namespace

Subscription::Subscription(const QString &title, QObject *parent)
    : QObject(parent)
    , m_title(title)
{
}

Subscription::~Subscription()
{
    // An index may keep rules of this list a little longer; they must not
    // point to a list that is gone.
    for (const std::shared_ptr<Rule> &rule : qAsConst(m_rules))
        rule->setSubscription(nullptr);
    if (m_reply)
        m_reply->abort();
}

QUrl Subscription::easyListUrl()
{
    return QUrl(QStringLiteral("https://easylist-downloads.adblockplus.org/easylist.txt"));
}

void Subscription::scheduleUpdate()
{
    QTimer::singleShot(0, this, &Subscription::updateSubscription);
}

void Subscription::loadSubscription(const QStringList &disabledRules)
{
    QFile file(m_filePath);
    if (!file.exists()) {
        scheduleUpdate();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAdBlock).noquote() << "ADB::Subscription: " << "loadSubscription"
                                       << "Unable to open adblock file for reading " << m_filePath;
        scheduleUpdate();
        return;
    }

    const QByteArray data = file.readAll();
    // The three header lines are read from their own text; when none was cut
    // at the length limit, the filters start right behind their line feeds.
    int headerBytes = -1;
    for (int i = 0, newlines = 0; i < data.size() && i < 3 * 4 * s_headerLineLimit; ++i) {
        if (data.at(i) == '\n' && ++newlines == 3) {
            headerBytes = i + 1;
            break;
        }
    }
    const QString head = QString::fromUtf8(headerBytes < 0 ? data : data.left(headerBytes));
    int position = 0;
    readLine(head, &position, s_headerLineLimit); // title, read by the folder scan
    readLine(head, &position, s_headerLineLimit); // address, read by the folder scan
    const QString header = readLine(head, &position, s_headerLineLimit);

    if (!header.startsWith(QLatin1String("[Adblock")) || m_title.isEmpty()) {
        qCWarning(lcAdBlock).noquote() << "ADB::Subscription: " << "loadSubscription"
                                       << " invalid format of adblock file! " << m_filePath;
        // A file that a good download has just written and that still does
        // not read back would ask for downloads without end.
        if (!m_updated)
            scheduleUpdate();
        return;
    }

    const QSet<QString> disabled(disabledRules.cbegin(), disabledRules.cend());
    const QVector<std::shared_ptr<Rule>> previous = m_rules;
    if (headerBytes >= 0 && position == head.size())
        m_rules = createRules(data, headerBytes, this, disabled);
    else
        m_rules = createRules(QString::fromUtf8(data).mid(position).toUtf8(), 0, this, disabled);
    for (const std::shared_ptr<Rule> &rule : previous)
        rule->setSubscription(nullptr);

    if (m_rules.isEmpty() && !m_updated)
        scheduleUpdate();
}

void Subscription::saveSubscription()
{
}

bool Subscription::canEditRules() const
{
    return false;
}

bool Subscription::canBeRemoved() const
{
    return true;
}

int Subscription::addRule(Rule *rule)
{
    Q_UNUSED(rule)
    return -1;
}

bool Subscription::removeRule(int offset)
{
    Q_UNUSED(offset)
    return false;
}

Rule *Subscription::replaceRule(Rule *rule, int offset)
{
    Q_UNUSED(rule)
    Q_UNUSED(offset)
    return nullptr;
}

Rule *Subscription::rule(int offset) const
{
    if (offset < 0 || offset >= m_rules.size())
        return nullptr;
    return m_rules.at(offset).get();
}

QVector<Rule *> Subscription::allRulles() const
{
    QVector<Rule *> rules;
    rules.reserve(m_rules.size());
    for (const std::shared_ptr<Rule> &rule : m_rules)
        rules.append(rule.get());
    return rules;
}

Rule *Subscription::enableRule(int offset)
{
    Rule *r = rule(offset);
    if (!r)
        return nullptr;
    r->setEnabled(true);
    if (Manager *manager = managerOf(this))
        manager->removeDisabledRule(r->filter());
    emit subscriptionChanged();
    if (r->isCSSRule())
        Manager::reloadUserStyleSheet();
    return r;
}

Rule *Subscription::disableRule(int offset)
{
    Rule *r = rule(offset);
    if (!r)
        return nullptr;
    r->setEnabled(false);
    if (Manager *manager = managerOf(this))
        manager->addDisabledRule(r->filter());
    emit subscriptionChanged();
    if (r->isCSSRule())
        Manager::reloadUserStyleSheet();
    return r;
}

QNetworkAccessManager *Subscription::networkAccessManager()
{
    if (Application *app = Application::instance()) {
        if (app->networkManager())
            return app->networkManager();
    }
    // Outside the browser (tests, tools) the list downloads on its own.
    if (!m_ownAccessManager)
        m_ownAccessManager = new QNetworkAccessManager(this);
    return m_ownAccessManager;
}

void Subscription::updateSubscription()
{
    if (m_reply || !m_url.isValid())
        return;

    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = networkAccessManager()->get(request);
    connect(m_reply.data(), &QNetworkReply::finished, this, &Subscription::subscriptionDownloaded);
}

void Subscription::subscriptionDownloaded()
{
    if (!m_reply || sender() != m_reply.data())
        return;

    QNetworkReply *reply = m_reply.data();
    QByteArray body = reply->readAll();
    // The body counts up to its first NUL byte, and as valid UTF-8.
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    body = QString::fromUtf8(body).toUtf8();

    bool good = reply->error() == QNetworkReply::NoError && body.startsWith("[Adblock");
    if (good)
        good = saveDownloadedData(body);

    reply->deleteLater();
    m_reply.clear();

    if (!good) {
        emit subscriptionError(tr("Cannot load subscription!"));
        return;
    }

    m_updated = true;
    Manager *manager = managerOf(this);
    loadSubscription(manager ? manager->disabledRules() : QStringList());
    emit subscriptionUpdated();
    emit subscriptionChanged();
}

bool Subscription::saveDownloadedData(const QByteArray &data)
{
    QByteArray bytes = ListHeader::lines(m_title, m_url.toString());

    const Manager *manager = managerOf(this);
    if (manager && manager->useLimitedEasyList() && m_url == easyListUrl()) {
        // The limited list leaves out the third-party adverts. Without the
        // marker that once ended that part, only its own section goes, up to
        // the next section header, so the allowlists always stay.
        static const QByteArray part1 =
            "!-----------------------------Third-party adverts-----------------------------!";
        static const QByteArray part2 =
            "!---------------------------------Whitelists----------------------------------!";
        const int start = data.indexOf(part1);
        if (start < 0) {
            bytes.append(data);
        } else {
            int end = data.indexOf(part2, start);
            if (end < 0) {
                for (int line = data.indexOf('\n', start); line >= 0;
                     line = data.indexOf('\n', line + 1)) {
                    const int next = data.indexOf('\n', line + 1);
                    const QByteArray text =
                        data.mid(line + 1, (next < 0 ? data.size() : next) - line - 1).trimmed();
                    if (text.startsWith("!---") && text.endsWith("---!")) {
                        end = line + 1;
                        break;
                    }
                }
            }
            bytes.append(data.left(start));
            if (end >= 0)
                bytes.append(data.mid(end));
        }
    } else {
        bytes.append(data);
    }

    // Written aside and swapped in, so a failed write keeps the old list.
    return SaveFailure::save(m_filePath, bytes);
}

} // namespace Kv::ADB
