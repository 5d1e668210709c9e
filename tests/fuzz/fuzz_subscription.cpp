// A subscription file of the ad blocker as it is loaded at start: its three
// header lines ("Title: ", "Url: ", the list's own "[Adblock" line), read with
// their length limit, then the filters behind them.
#include "adblock/rule.h"
#include "adblock/subscription.h"
#include "fuzzgui.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = KvFuzz::inputFile(data, size, QStringLiteral("subscription.txt"));
    Kv::ADB::Subscription subscription(QStringLiteral("Fuzz"));
    subscription.setFilePath(path);
    subscription.loadSubscription({ QStringLiteral("||ads.example.com^") });
    const QVector<Kv::ADB::Rule *> rules = subscription.allRulles();
    for (Kv::ADB::Rule *rule : rules) {
        if (rule)
            rule->filter();
    }
    return 0;
}
