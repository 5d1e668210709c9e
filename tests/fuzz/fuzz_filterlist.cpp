// A filter list as the ad blocker reads it, and the rule index built from its
// rules, asked about a few requests and pages. The first line of the input
// doubles as the address of one request, so that the fuzzer can aim at its
// own rules.
#include "adblock/request.h"
#include "adblock/rule.h"
#include "adblock/ruleindex.h"
#include "adblock/subscription.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Kv::ADB;
    const QByteArray list = KvFuzz::bytes(data, size);
    RuleIndex::List indexed { QStringLiteral("fuzz"), Subscription::readFilterList(list, nullptr, {}) };
    const RuleIndex index({ indexed });

    const QUrl page(QStringLiteral("https://www.example.org/page.html"));
    const QUrl own(QString::fromUtf8(list.left(list.indexOf('\n') < 0 ? 512 : list.indexOf('\n'))));
    const QUrl addresses[] = { QUrl(QStringLiteral("https://ads.example.com/banner/ad.gif?x=1")),
        QUrl(QStringLiteral("http://www.example.org/script.js")), own };
    for (const QUrl &address : addresses) {
        index.matchRequest(Request(address, page, QWebEngineUrlRequestInfo::ResourceTypeImage));
        index.matchRequest(Request(address, own, QWebEngineUrlRequestInfo::ResourceTypeScript));
    }
    index.adBlockDisabledForUrl(own);
    index.elementHidingRulesForDomain(QStringLiteral("www.example.org"));
    index.elementHidingRulesForDomain(own.host());
    return 0;
}
