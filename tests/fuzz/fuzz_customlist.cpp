// The ad blocker's custom list (customlist.txt), which the user edits in the
// browser and sometimes by hand: read as at start, written back as the list
// writes itself, and read again.
#include "adblock/customlist.h"
#include "adblock/rule.h"
#include "fuzzgui.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = KvFuzz::inputFile(data, size, QStringLiteral("customlist.txt"));
    Kv::ADB::CustomList list;
    list.setFilePath(path);
    list.loadSubscription({});
    const QVector<Kv::ADB::Rule *> rules = list.allRulles();
    for (Kv::ADB::Rule *rule : rules) {
        if (rule)
            list.containsFilter(rule->filter());
    }
    // What was read writes back out and reads again.
    list.saveSubscription();
    Kv::ADB::CustomList again;
    again.setFilePath(path);
    again.loadSubscription({});
    return 0;
}
