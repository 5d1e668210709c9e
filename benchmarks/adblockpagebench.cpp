// kelvra-adblockpage-bench: measures the ad-block page over large lists.
//
//   kelvra-adblockpage-bench [--runs R] LIST... [-- TEXT...]
//
// Copies the given filter lists (default: the EasyList and EasyPrivacy that
// Debian installs) into a temporary profile with the ad blocker on and loads
// them with the ad-block manager (not timed). Then it times, R times each
// (default 20):
//  - open: from creating the page to the end of the first paint after its
//    rules trees were filled (the page fills them 50 ms after it is built;
//    that pause is part of the figure);
//  - filter: one search per typed text (default: a word typed letter by
//    letter, then texts that match many or no rules), from setting the
//    search field's text to the end of the next paint of the rules tree.
// Prints the median, the 99th percentile and the maximum of each.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "adblock/manager.h"
#include "adblock/rulesmodel.h"
#include "adblock/subscription.h"
#include "adblock/treewidget.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "preferences/adblockpage.h"

#include "benchstats.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void report(const char *name, const std::vector<qint64> &values)
{
    const TimesSummary summary(values);
    std::printf("%-28s median %8.2f ms  p99 %8.2f ms  max %8.2f ms  (%zu runs)\n", name,
        summary.median, summary.p99, summary.max, values.size());
}

bool copyList(const QString &from, const QString &to, const QString &title)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    out.write(QStringLiteral("Title: %1\nUrl: http://127.0.0.1:9/%2\n").arg(title, QFileInfo(from).fileName()).toUtf8());
    out.write(in.readAll());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the ad-block preference page."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each measure."),
                                        QStringLiteral("n"), QStringLiteral("20"));
    parser.addOption(runsOption);
    parser.addPositionalArgument(QStringLiteral("lists"), QStringLiteral("Filter-list files, then -- and texts."));
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QStringList lists;
    QStringList texts;
    bool inTexts = false;
    for (const QString &argument : parser.positionalArguments()) {
        if (argument == QLatin1String("--"))
            inTexts = true;
        else
            (inTexts ? texts : lists).append(argument);
    }
    if (lists.isEmpty()) {
        const QString folder = QStringLiteral("/usr/share/chromium/extensions/ublock-origin/assets/thirdparties/easylist/");
        lists = QStringList { folder + QStringLiteral("easylist.txt"), folder + QStringLiteral("easyprivacy.txt") };
    }
    if (texts.isEmpty()) {
        texts = QStringList { "a", "ad", "adv", "adve", "adver", "advert", "tracker", "##", "||",
                              "doubleclick", "zzzzqq", "" };
    }

    QTemporaryDir profile;
    const QString adblock = profile.path() + QStringLiteral("/adblock");
    QDir().mkpath(adblock);
    for (const QString &list : lists) {
        const QString title = QFileInfo(list).completeBaseName();
        if (!copyList(list, adblock + QLatin1Char('/') + title + QStringLiteral(".txt"), title)) {
            std::fprintf(stderr, "kelvra-adblockpage-bench: cannot read %s\n", qPrintable(list));
            return 1;
        }
    }
    Kv::DataPaths::setCurrentProfilePath(profile.path());
    Kv::Settings::createSettings(profile.path() + QStringLiteral("/settings.ini"));
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("AdBlock-Settings/enabled"), true);
        settings.setValue(QStringLiteral("AdBlock-Settings/lastUpdate"), QDateTime::currentDateTime());
    }

    Kv::ADB::Manager *manager = Kv::ADB::Manager::instance();
    int rules = 0;
    for (const Kv::ADB::Subscription *subscription : manager->subscriptions())
        rules += subscription->ruleCount();
    std::printf("%d lists, %d rules\n", int(manager->subscriptions().size()), rules);

    std::vector<qint64> open;
    std::vector<qint64> filter;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto *page = new Kv::AdBlockPage;
        page->resize(800, 600);
        page->show();
        Kv::ADB::TreeWidget *tree = page->currentTree();
        while (!tree->rulesModel()->isFilled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Open the list as a user would, to see its rules.
        tree->expand(tree->rulesModel()->titleIndex());
        page->repaint();
        open.push_back(timer.nsecsElapsed());

        auto *search = page->findChild<QLineEdit *>(QStringLiteral("adblock-search"));
        for (const QString &text : qAsConst(texts)) {
            timer.restart();
            search->setText(text);
            tree->repaint();
            filter.push_back(timer.nsecsElapsed());
        }
        search->clear();
        delete page;
        QCoreApplication::processEvents();
    }

    report("open page", open);
    report("filter rules (per text)", filter);
    return 0;
}
