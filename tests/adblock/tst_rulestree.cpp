#include "adblock/customlist.h"
#include "adblock/manager.h"
#include "adblock/rule.h"
#include "adblock/rulesmodel.h"
#include "adblock/subscription.h"
#include "adblock/treewidget.h"
#include "app/datapaths.h"
#include "app/settings.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Kv::ADB;

// The rules tree over a manager of its own: how each kind of rule shows,
// switching rules, editing the custom list in place, adding and removing
// (each row keeps its own rule after a removal, with and without a search
// text), the status titles and a list of many rules handed out in batches.
class RulesTreeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void ruleLooks_data();
    void ruleLooks();
    void switchingRules();
    void editingInPlace();
    void removeKeepsEachRowOnItsRule_data();
    void removeKeepsEachRowOnItsRule();
    void addRule();
    void ruleToolTipIsText();
    void contextMenuAndKeys();
    void statusTitles();
    void manyRulesInBatches();

private:
    static bool writeFile(const QString &path, const QByteArray &content);
    QString adblockFolder() const { return m_profile + QStringLiteral("/adblock"); }
    // Answers the next input box with the text (a null text cancels it).
    void answerInput(const QString &text);
    QStringList shownFilters(TreeWidget *tree) const;

    QString m_profile;
    // Whether the last input box was wide enough for its whole title beside
    // a title bar's buttons.
    bool m_questionTitleFits = false;
    HttpServer m_server;
    std::unique_ptr<Manager> m_manager;
};

bool RulesTreeTest::writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void RulesTreeTest::initTestCase()
{
    m_profile = QDir::homePath() + QStringLiteral("/profile");
    QDir().mkpath(m_profile);
    Kv::DataPaths::setCurrentProfilePath(m_profile);
    Kv::Settings::createSettings(m_profile + QStringLiteral("/settings.ini"));
    QVERIFY(m_server.listen());
}

void RulesTreeTest::init()
{
    QDir(adblockFolder()).removeRecursively();
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/list.txt"),
                      "Title: Listed\nUrl: " + m_server.url(QStringLiteral("/list.txt")).toEncoded()
                          + "\n[Adblock Plus 2.0]\n! comment\n||ads.example^\n@@||good.example^\n##.banner\n"));
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/customlist.txt"),
                      "Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\nfirst\nsecond\nthird\nfourth\n"));
    Kv::Settings settings;
    settings.remove(QStringLiteral("AdBlock-Settings"));
    settings.setValue(QStringLiteral("AdBlock-Settings/enabled"), true);
    settings.setValue(QStringLiteral("AdBlock-Settings/lastUpdate"), QDateTime::currentDateTime());
    m_manager = std::make_unique<Manager>();
    QCOMPARE(m_manager->subscriptions().size(), 2);
}

void RulesTreeTest::cleanup()
{
    m_manager.reset();
}

void RulesTreeTest::answerInput(const QString &text)
{
    auto *timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this, timer, text] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->deleteLater();
        timer->stop();
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        m_questionTitleFits = dialog->width()
            >= QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + 120;
        if (text.isNull()) {
            dialog->reject();
        } else {
            dialog->setTextValue(text);
            dialog->accept();
        }
    });
    timer->start();
}

QStringList RulesTreeTest::shownFilters(TreeWidget *tree) const
{
    QStringList filters;
    RulesModel *model = tree->rulesModel();
    const QModelIndex title = model->titleIndex();
    for (int row = 0; row < model->rowCount(title); ++row)
        filters.append(model->index(row, 0, title).data().toString());
    return filters;
}

void RulesTreeTest::ruleLooks_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("disable");
    QTest::addColumn<QVariant>("checkState");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("italic");

    QTest::newRow("comment") << 0 << false << QVariant() << "disabled" << false;
    QTest::newRow("blocking rule") << 1 << false << QVariant(int(Qt::Checked)) << "" << false;
    QTest::newRow("exception") << 2 << false << QVariant(int(Qt::Checked)) << "exception" << false;
    QTest::newRow("element hiding") << 3 << false << QVariant(int(Qt::Checked)) << "hiding" << false;
    QTest::newRow("switched off") << 2 << true << QVariant(int(Qt::Unchecked)) << "disabled" << true;
}

void RulesTreeTest::ruleLooks()
{
    QFETCH(int, position);
    QFETCH(bool, disable);
    QFETCH(QVariant, checkState);
    QFETCH(QString, color);
    QFETCH(bool, italic);

    Subscription *list = m_manager->subscriptions().first();
    TreeWidget tree(list);
    tree.setExceptionColor(QColor(1, 2, 3));
    tree.setElementHidingColor(QColor(4, 5, 6));
    tree.setDisabledColor(QColor(7, 8, 9));
    QCOMPARE(tree.rulesModel()->rowCount(), 0);
    tree.refresh();
    if (disable)
        list->disableRule(position);

    const QModelIndex index = tree.rulesModel()->indexOfPosition(position);
    QCOMPARE(index.data(RulesModel::PositionRole).toInt(), position);
    QCOMPARE(index.data(Qt::CheckStateRole).isValid(), checkState.isValid());
    if (checkState.isValid())
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), checkState.toInt());
    QCOMPARE(bool(index.flags() & Qt::ItemIsUserCheckable), checkState.isValid());
    QVERIFY(!(index.flags() & Qt::ItemIsEditable));
    const QHash<QString, QColor> colors { { "exception", QColor(1, 2, 3) },
                                          { "hiding", QColor(4, 5, 6) },
                                          { "disabled", QColor(7, 8, 9) } };
    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), colors.value(color));
    QCOMPARE(index.data(Qt::FontRole).value<QFont>().italic(), italic);
    QVERIFY(tree.rulesModel()->titleIndex().data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(tree.rulesModel()->titleIndex().data().toString(), QStringLiteral("Listed"));
}

void RulesTreeTest::switchingRules()
{
    Subscription *list = m_manager->subscriptions().first();
    TreeWidget tree(list);
    tree.refresh();
    RulesModel *model = tree.rulesModel();

    const QModelIndex ads = model->indexOfPosition(1);
    QSignalSpy changed(list, &Subscription::subscriptionChanged);
    QVERIFY(model->setData(ads, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!list->rule(1)->isEnabled());
    QCOMPARE(m_manager->disabledRules(), QStringList { "||ads.example^" });
    QCOMPARE(changed.count(), 1);
    QVERIFY(model->setData(ads, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(list->rule(1)->isEnabled());
    QVERIFY(m_manager->disabledRules().isEmpty());

    // A comment cannot be switched on; a plain list is not edited.
    QVERIFY(!model->setData(model->indexOfPosition(0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!list->rule(0)->isEnabled());
    QVERIFY(!model->setData(ads, QStringLiteral("changed"), Qt::EditRole));
    QCOMPARE(list->rule(1)->filter(), QStringLiteral("||ads.example^"));

    // A second tree on the same list (another window's preferences) follows.
    TreeWidget other(list);
    other.refresh();
    QSignalSpy otherData(other.rulesModel(), &QAbstractItemModel::dataChanged);
    QVERIFY(model->setData(ads, Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(otherData.count(), 1);
    QCOMPARE(other.rulesModel()->indexOfPosition(1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void RulesTreeTest::editingInPlace()
{
    CustomList *custom = m_manager->customList();
    TreeWidget tree(custom);
    tree.refresh();
    RulesModel *model = tree.rulesModel();
    const QModelIndex index = model->indexOfPosition(1);
    QVERIFY(index.flags() & Qt::ItemIsEditable);

    QVERIFY(model->setData(index, QStringLiteral("##.advert"), Qt::EditRole));
    QCOMPARE(custom->rule(1)->filter(), QStringLiteral("##.advert"));
    QVERIFY(custom->rule(1)->isCSSRule());
    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), tree.elementHidingColor());
    QVERIFY(model->setData(index, QStringLiteral("@@||fine.example^"), Qt::EditRole));
    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), tree.exceptionColor());

    // Emptied text, or text that would split into two lines in the file,
    // leaves the rule as it was.
    QVERIFY(!model->setData(index, QStringLiteral("  "), Qt::EditRole));
    QVERIFY(!model->setData(index, QStringLiteral("a\nb"), Qt::EditRole));
    QCOMPARE(custom->rule(1)->filter(), QStringLiteral("@@||fine.example^"));
    QCOMPARE(custom->ruleCount(), 4);
}

void RulesTreeTest::removeKeepsEachRowOnItsRule_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shownBefore");

    QTest::newRow("all rules") << QString() << QStringList { "first", "second", "third", "fourth" };
    QTest::newRow("search text") << QStringLiteral("R") << QStringList { "first", "third", "fourth" };
}

void RulesTreeTest::removeKeepsEachRowOnItsRule()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shownBefore);

    CustomList *custom = m_manager->customList();
    TreeWidget tree(custom);
    tree.setFilterText(search);
    tree.refresh();
    RulesModel *model = tree.rulesModel();
    QCOMPARE(shownFilters(&tree), shownBefore);

    // Remove the first shown rule; every later rule moved one place forward
    // in the list, and each row must still act on its own rule.
    tree.setCurrentIndex(model->index(0, 0, model->titleIndex()));
    tree.removeRule();
    QCOMPARE(shownFilters(&tree), shownBefore.mid(1));
    QCOMPARE(custom->ruleCount(), 3);
    for (int row = 0; row < shownBefore.size() - 1; ++row) {
        const QModelIndex index = model->index(row, 0, model->titleIndex());
        const int position = index.data(RulesModel::PositionRole).toInt();
        QCOMPARE(custom->rule(position)->filter(), shownBefore.at(row + 1));
    }

    // Switching off the last row hits "fourth", nothing else.
    const QModelIndex last = model->index(shownBefore.size() - 2, 0, model->titleIndex());
    QVERIFY(model->setData(last, Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(m_manager->disabledRules(), QStringList { "fourth" });
    for (int position = 0; position < custom->ruleCount(); ++position)
        QCOMPARE(custom->rule(position)->isEnabled(), custom->rule(position)->filter() != "fourth");

    // The title row is never removed; a row whose rule went elsewhere acts on nothing.
    tree.setCurrentIndex(model->titleIndex());
    tree.removeRule();
    QCOMPARE(custom->ruleCount(), 3);
    custom->removeRule(custom->ruleCount() - 1);
    QCOMPARE(shownFilters(&tree).size(), shownBefore.size() - 2);
    QVERIFY(!model->setData(model->indexOfPosition(3), Qt::Checked, Qt::CheckStateRole));
}

void RulesTreeTest::addRule()
{
    CustomList *custom = m_manager->customList();
    TreeWidget tree(custom);
    tree.refresh();

    answerInput(QString());
    tree.addRule();
    QVERIFY(m_questionTitleFits);
    answerInput(QStringLiteral(""));
    tree.addRule();
    QCOMPARE(custom->ruleCount(), 4);

    tree.setFilterText(QStringLiteral("fourth"));
    answerInput(QStringLiteral("||new.example^"));
    tree.addRule();
    QCOMPARE(custom->ruleCount(), 5);
    QCOMPARE(custom->rule(4)->filter(), QStringLiteral("||new.example^"));
    // Shown (and current) though it does not match the search text.
    QCOMPARE(shownFilters(&tree), (QStringList { "fourth", "||new.example^" }));
    QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("||new.example^"));
    QVERIFY(tree.isExpanded(tree.rulesModel()->titleIndex()));

    // A plain list takes no rules.
    TreeWidget listed(m_manager->subscriptions().first());
    listed.refresh();
    listed.addRule();
    QCOMPARE(m_manager->subscriptions().first()->ruleCount(), 4);
}

void RulesTreeTest::ruleToolTipIsText()
{
    // Lists come from outside; a rule that looks like markup is shown as
    // the text it is, and names no image that would be loaded.
    CustomList *custom = m_manager->customList();
    const QString filter
        = QStringLiteral("example.com##a[title=\"<img src=/dev/zero><b>b</b>\"]");
    custom->addRule(new Rule(filter, custom));
    TreeWidget tree(custom);
    tree.refresh();
    const QModelIndex index = tree.rulesModel()->indexOfPosition(custom->ruleCount() - 1);
    const QString tip = index.data(Qt::ToolTipRole).toString();
    QVERIFY(Qt::mightBeRichText(tip));
    QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), filter);
}

void RulesTreeTest::contextMenuAndKeys()
{
    TreeWidget tree(m_manager->customList());
    tree.refresh();
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    RulesModel *model = tree.rulesModel();
    tree.expand(model->titleIndex());

    // On the title: "Add Rule" and a disabled "Remove Rule".
    QStringList seen;
    bool removeEnabled = true;
    QTimer::singleShot(0, this, [&] {
        waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }, 5000);
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions()) {
                seen.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                if (action->text() == QLatin1String("Remove Rule"))
                    removeEnabled = action->isEnabled();
            }
            menu->close();
        }
    });
    emit tree.customContextMenuRequested(tree.visualRect(model->titleIndex()).center());
    QCOMPARE(seen, (QStringList { "Add Rule", "-", "Remove Rule" }));
    QVERIFY(!removeEnabled);

    // Copy on the title copies its text; Delete on a rule removes it.
    tree.setCurrentIndex(model->titleIndex());
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Custom Rules"));
    tree.setCurrentIndex(model->indexOfPosition(2));
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("third"));
    QTest::keyClick(&tree, Qt::Key_Delete);
    QCOMPARE(m_manager->customList()->ruleCount(), 3);
    QVERIFY(!m_manager->customList()->containsFilter(QStringLiteral("third")));

    // A plain list: no menu, and Delete removes nothing.
    TreeWidget listed(m_manager->subscriptions().first());
    listed.refresh();
    listed.show();
    listed.expand(listed.rulesModel()->titleIndex());
    listed.setCurrentIndex(listed.rulesModel()->indexOfPosition(1));
    QTest::keyClick(&listed, Qt::Key_Delete);
    QCOMPARE(m_manager->subscriptions().first()->ruleCount(), 4);
}

void RulesTreeTest::statusTitles()
{
    Subscription *list = m_manager->subscriptions().first();
    TreeWidget tree(list);
    tree.refresh();

    m_server.setRoute("/list.txt", QByteArray("[Adblock Plus 2.0]\n||one.example^\n||two.example^\n"));
    QSignalSpy updated(list, &Subscription::subscriptionUpdated);
    list->updateSubscription();
    QVERIFY(waitForSignalCount(updated, 1));
    QCOMPARE(tree.rulesModel()->titleIndex().data().toString(), QStringLiteral("Listed (recently updated"));
    QVERIFY(tree.rulesModel()->titleIndex().data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(shownFilters(&tree), (QStringList { "||one.example^", "||two.example^" }));

    HttpServer::Response missing;
    missing.status = 404;
    m_server.setRoute("/list.txt", missing);
    QSignalSpy failed(list, &Subscription::subscriptionError);
    list->updateSubscription();
    QVERIFY(waitForSignalCount(failed, 1));
    QCOMPARE(tree.rulesModel()->titleIndex().data().toString(),
             QStringLiteral("Listed (Error: Cannot load subscription!)"));
    QCOMPARE(shownFilters(&tree).size(), 2);
}

void RulesTreeTest::manyRulesInBatches()
{
    QByteArray content = "Title: Big\nUrl: http://127.0.0.1:9/big.txt\n[Adblock Plus 2.0]\n";
    for (int i = 0; i < 5000; ++i)
        content += "||host" + QByteArray::number(i) + ".example^\n";
    QVERIFY(writeFile(adblockFolder() + QStringLiteral("/big.txt"), content));
    Subscription big(QStringLiteral("Big"));
    big.setFilePath(adblockFolder() + QStringLiteral("/big.txt"));
    big.loadSubscription({});
    QCOMPARE(big.ruleCount(), 5000);

    TreeWidget tree(&big);
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.refresh();
    RulesModel *model = tree.rulesModel();
    const QModelIndex title = model->titleIndex();
    QCOMPARE(model->rowCount(title), int(RulesModel::BatchSize));
    tree.expand(title);
    // Scrolling to the end of the rows handed out asks for more.
    QVERIFY(waitFor([&] { return tree.verticalScrollBar()->maximum() > 0; }));
    tree.verticalScrollBar()->setValue(tree.verticalScrollBar()->maximum());
    QVERIFY(model->rowCount(title) > int(RulesModel::BatchSize));

    tree.setFilterText(QStringLiteral("HOST49"));
    QCOMPARE(model->rowCount(model->titleIndex()), 111); // 49, 490-499, 4900-4999
    tree.setFilterText(QStringLiteral("host499"));
    QCOMPARE(model->rowCount(model->titleIndex()), 11);
    QVERIFY(tree.isExpanded(model->titleIndex()));
    tree.setFilterText(QString());
    QCOMPARE(model->rowCount(model->titleIndex()), int(RulesModel::BatchSize));

    // A rule far down is fetched when it is asked for.
    tree.showRule(big.rule(4321));
    QCOMPARE(tree.currentIndex().data().toString(), QStringLiteral("||host4321.example^"));
}

KV_TEST_MAIN(RulesTreeTest)

#include "tst_rulestree.moc"
