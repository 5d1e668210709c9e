// kelvra-adblock-bench: measures the ad blocker's hot path.
//
//   kelvra-adblock-bench [--verdicts] [--check] --requests FILE LIST...
//
// Loads the filter lists (parse and index), then decides every request of
// FILE, one a line: address, TAB, page address, TAB, resource type ("image",
// "script", "style sheet", "sub-frame", "main frame", "XMLHttpRequest",
// "object", "plug-in resource", "other", the filter lists' option names
// "stylesheet", "subdocument", "xmlhttprequest", "font", "media", "ping",
// "websocket", or the engine's number). Prints the
// load time (wall clock, and the processor time it took), the median and
// 99th-percentile decision time and the peak memory. --verdicts prints "BLOCK <rule text>" or "ALLOW" for each request
// instead; --check compares every verdict with the slow reference.

#include "referencematcher.h"

#include "adblock/request.h"
#include "adblock/rule.h"
#include "adblock/ruleindex.h"
#include "adblock/subscription.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Kv::ADB;

namespace {

// Resident and peak resident memory of this process in kB.
qint64 memoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The processor time this thread used, in ns. Unlike the wall clock it leaves
// out the time the thread waited for a processor, which on a busy machine can
// be a large part of a load's wall time.
qint64 threadCpuNs()
{
    timespec time;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) != 0)
        return 0;
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool parseResourceType(const QString &text, Request::ResourceType *type)
{
    static const QHash<QString, int> names = {
        { QStringLiteral("main frame"), QWebEngineUrlRequestInfo::ResourceTypeMainFrame },
        { QStringLiteral("sub-frame"), QWebEngineUrlRequestInfo::ResourceTypeSubFrame },
        { QStringLiteral("style sheet"), QWebEngineUrlRequestInfo::ResourceTypeStylesheet },
        { QStringLiteral("script"), QWebEngineUrlRequestInfo::ResourceTypeScript },
        { QStringLiteral("image"), QWebEngineUrlRequestInfo::ResourceTypeImage },
        { QStringLiteral("font"), QWebEngineUrlRequestInfo::ResourceTypeFontResource },
        { QStringLiteral("other"), QWebEngineUrlRequestInfo::ResourceTypeSubResource },
        { QStringLiteral("object"), QWebEngineUrlRequestInfo::ResourceTypeObject },
        { QStringLiteral("media"), QWebEngineUrlRequestInfo::ResourceTypeMedia },
        { QStringLiteral("xmlhttprequest"), QWebEngineUrlRequestInfo::ResourceTypeXhr },
        { QStringLiteral("plug-in resource"), QWebEngineUrlRequestInfo::ResourceTypePluginResource },
        // The filter lists' own option names.
        { QStringLiteral("stylesheet"), QWebEngineUrlRequestInfo::ResourceTypeStylesheet },
        { QStringLiteral("subdocument"), QWebEngineUrlRequestInfo::ResourceTypeSubFrame },
        { QStringLiteral("ping"), QWebEngineUrlRequestInfo::ResourceTypePing },
        // The engine gives web sockets no type of their own; they arrive as
        // other resources.
        { QStringLiteral("websocket"), QWebEngineUrlRequestInfo::ResourceTypeSubResource },
    };
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber && number >= 0 && number <= QWebEngineUrlRequestInfo::ResourceTypeLast) {
        *type = Request::ResourceType(number);
        return true;
    }
    const auto it = names.constFind(text.trimmed().toLower());
    if (it == names.constEnd())
        return false;
    *type = Request::ResourceType(it.value());
    return true;
}

double percentile(std::vector<qint64> sorted, double p)
{
    if (sorted.empty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    const size_t index = std::min(sorted.size() - 1, size_t(p * double(sorted.size())));
    return double(sorted[index]) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the ad blocker's decisions."));
    parser.addHelpOption();
    const QCommandLineOption requestsOption(QStringLiteral("requests"),
                                            QStringLiteral("File of requests, one a line."),
                                            QStringLiteral("file"));
    const QCommandLineOption verdictsOption(QStringLiteral("verdicts"),
                                            QStringLiteral("Print each request's verdict."));
    const QCommandLineOption checkOption(QStringLiteral("check"),
                                         QStringLiteral("Compare with the slow reference."));
    parser.addOptions({ requestsOption, verdictsOption, checkOption });
    parser.addPositionalArgument(QStringLiteral("lists"), QStringLiteral("Filter-list files."));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.positionalArguments().isEmpty() || !parser.isSet(requestsOption)) {
        err << "kelvra-adblock-bench: give filter lists and --requests FILE\n";
        return 2;
    }

    // Read the list files first, so that the load time is parsing and indexing.
    QVector<QByteArray> contents;
    for (const QString &fileName : parser.positionalArguments()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            err << "kelvra-adblock-bench: cannot read " << fileName << '\n';
            return 1;
        }
        contents.append(file.readAll());
    }

    const qint64 rssBefore = memoryKb("VmRSS");
    const qint64 cpuBefore = threadCpuNs();
    QElapsedTimer timer;
    timer.start();
    QVector<RuleIndex::List> lists;
    int lineCount = 0;
    for (int i = 0; i < contents.size(); ++i) {
        RuleIndex::List list;
        list.title = QFileInfo(parser.positionalArguments().at(i)).fileName();
        list.rules = Subscription::readFilterList(contents.at(i), nullptr, {});
        lineCount += list.rules.size();
        lists.append(list);
    }
    const qint64 parseNs = timer.nsecsElapsed();
    const qint64 rssParsed = memoryKb("VmRSS");
    const auto index = std::make_shared<const RuleIndex>(lists);
    const qint64 loadNs = timer.nsecsElapsed();
    const qint64 loadCpuNs = threadCpuNs() - cpuBefore;
    const qint64 rssAfter = memoryKb("VmRSS");
    contents.clear();

    QFile requestFile(parser.value(requestsOption));
    if (!requestFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err << "kelvra-adblock-bench: cannot read " << requestFile.fileName() << '\n';
        return 1;
    }
    std::vector<Request> requests;
    int lineNumber = 0;
    while (!requestFile.atEnd()) {
        const QString line = QString::fromUtf8(requestFile.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        Request::ResourceType type;
        if (fields.size() != 3 || !parseResourceType(fields.at(2), &type)) {
            err << "kelvra-adblock-bench: bad request on line " << lineNumber << '\n';
            return 1;
        }
        requests.emplace_back(QUrl(fields.at(0)), QUrl(fields.at(1)), type);
    }

    if (parser.isSet(verdictsOption)) {
        for (const Request &request : requests) {
            const Rule *rule = index->matchRequest(request);
            if (rule)
                out << "BLOCK " << rule->filter() << '\n';
            else
                out << "ALLOW\n";
        }
        return 0;
    }

    // The first pass pays for compiling each expression once; the second
    // shows the steady state.
    std::vector<qint64> coldNs;
    std::vector<qint64> warmNs;
    int blocked = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<qint64> &times = pass == 0 ? coldNs : warmNs;
        times.reserve(requests.size());
        for (const Request &original : requests) {
            const Request request(original.url(), original.firstPartyUrl(),
                                  original.resourceType());
            QElapsedTimer t;
            t.start();
            const Rule *rule = index->matchRequest(request);
            times.push_back(t.nsecsElapsed());
            if (pass == 1 && rule)
                ++blocked;
        }
    }

    int mismatches = 0;
    if (parser.isSet(checkOption)) {
        QVector<ReferenceMatcher::RuleList> ruleLists;
        for (const RuleIndex::List &list : qAsConst(lists))
            ruleLists.append(list.rules);
        for (const Request &request : requests) {
            const Rule *fast = index->matchRequest(request);
            const Rule *slow = nullptr;
            if (RuleIndex::canRunOnScheme(request.url().scheme().toLower())) {
                const QString urlText = QString::fromLatin1(
                    request.url().toEncoded(QUrl::FullyEncoded).toLower());
                const QString host = request.url().host(QUrl::FullyDecoded).toLower();
                slow = ReferenceMatcher::match(ruleLists, request, host, urlText);
            }
            if (fast != slow) {
                ++mismatches;
                out << "MISMATCH " << request.url().toString() << " index: "
                    << (fast ? fast->filter() : QStringLiteral("ALLOW"))
                    << " reference: " << (slow ? slow->filter() : QStringLiteral("ALLOW"))
                    << '\n';
            }
        }
    }

    out << "lists: " << lists.size() << " (" << lineCount << " lines, " << index->ruleCount()
        << " rules in use)\n";
    out << "load: " << QString::number(double(loadNs) / 1e6, 'f', 1) << " ms (parse "
        << QString::number(double(parseNs) / 1e6, 'f', 1) << " ms, index "
        << QString::number(double(loadNs - parseNs) / 1e6, 'f', 1) << " ms; processor time "
        << QString::number(double(loadCpuNs) / 1e6, 'f', 1) << " ms)\n";
    out << "requests: " << requests.size() << " (" << blocked << " blocked, "
        << QString::number(
               requests.empty() ? 0.0 : 100.0 * blocked / double(requests.size()), 'f', 1)
        << "%)\n";
    out << "decision, first pass: median " << QString::number(percentile(coldNs, 0.5), 'f', 2)
        << " us, p99 " << QString::number(percentile(coldNs, 0.99), 'f', 2) << " us\n";
    out << "decision: median " << QString::number(percentile(warmNs, 0.5), 'f', 2)
        << " us, p99 " << QString::number(percentile(warmNs, 0.99), 'f', 2) << " us\n";
    out << "memory: peak " << QString::number(double(memoryKb("VmHWM")) / 1024.0, 'f', 1)
        << " MB, lists and index " << QString::number(double(rssAfter - rssBefore) / 1024.0, 'f', 1)
        << " MB (rules " << QString::number(double(rssParsed - rssBefore) / 1024.0, 'f', 1)
        << " MB, index " << QString::number(double(rssAfter - rssParsed) / 1024.0, 'f', 1)
        << " MB)\n";
    if (parser.isSet(checkOption))
        out << "check: " << mismatches << " mismatches\n";
    return mismatches ? 1 : 0;
}
