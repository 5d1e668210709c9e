#include "testprofile.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The browsing-data database template compiled into the core library.
class DatabaseTemplateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void schema_data();
    void schema();
    void indexesAndFormat();

private:
    QSqlDatabase openTemplate();
    QTemporaryDir m_dir;
};

QSqlDatabase DatabaseTemplateTest::openTemplate()
{
    const QString path = m_dir.filePath(QStringLiteral("browsedata.db"));
    if (!QFile::exists(path))
        QFile::copy(QStringLiteral(":/data/browsedata.db"), path);
    QSqlDatabase db = QSqlDatabase::contains(QStringLiteral("template"))
        ? QSqlDatabase::database(QStringLiteral("template"))
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
    db.setDatabaseName(path);
    db.open();
    return db;
}

void DatabaseTemplateTest::schema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("autofill_exceptions") << "autofill_exceptions" << QStringList{"id INTEGER", "server TEXT"};
    QTest::newRow("autofill") << "autofill"
                              << QStringList{"data TEXT", "id INTEGER", "password TEXT", "server TEXT", "username TEXT", "last_used NUMERIC"};
    QTest::newRow("icons") << "icons" << QStringList{"icon TEXT", "id INTEGER", "url TEXT"};
    QTest::newRow("rss") << "rss" << QStringList{"icon TEXT", "address TEXT", "id INTEGER", "title TEXT"};
    QTest::newRow("history") << "history"
                             << QStringList{"title VARCHAR(200)", "count NUMERIC", "id INTEGER", "date NUMERIC", "url VARCHAR(256)"};
    QTest::newRow("search_engines") << "search_engines"
                                    << QStringList{"id INTEGER", "name TEXT", "icon TEXT", "url TEXT", "shortcut TEXT",
                                                   "suggestionsUrl TEXT", "suggestionsParameters TEXT", "postData TEXT"};
    QTest::newRow("autofill_encrypted") << "autofill_encrypted"
                                        << QStringList{"data_encrypted TEXT", "id INTEGER", "password_encrypted TEXT", "server TEXT",
                                                       "username_encrypted TEXT", "last_used NUMERIC"};
}

void DatabaseTemplateTest::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);

    QSqlDatabase db = openTemplate();
    QVERIFY(db.isOpen());
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    QStringList found;
    while (query.next())
        found << query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString();
    QCOMPARE(found, columns);

    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
}

void DatabaseTemplateTest::indexesAndFormat()
{
    QSqlDatabase db = openTemplate();
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' ORDER BY rowid")));
    QStringList indexes;
    while (query.next())
        indexes << query.value(0).toString();
    QCOMPARE(indexes, (QStringList{"autofillServer", "autofillExceptionServer", "historyTitle",
                                   "autofillEncryptedServer", "iconsUrl", "historyUrl",
                                   "historyRecent", "historyCount", "historyUrlNoCase"}));

    QVERIFY(query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'iconsUrl'")));
    QVERIFY(query.next());
    QVERIFY(query.value(0).toString().contains(QLatin1String("UNIQUE")));

    QVERIFY(query.exec(QStringLiteral("PRAGMA encoding")) && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("UTF-8"));
    QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    QVERIFY(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
    QCOMPARE(query.value(0).toInt(), 4096);
    QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("delete"));
}

KV_TEST_CORE_MAIN(DatabaseTemplateTest)
#include "tst_databasetemplate.moc"
