/*
 * Checks the stream format of a login record, the static helpers of the password manager, the
 * plain backend's rules for adding, updating and ordering logins, and how the manager picks and
 * switches backends. The tests work on a real database in a fresh profile and often use SQL
 * directly, to prepare rows or to look behind the backend. Before each test init() empties the
 * plain login table and the exceptions and forgets the chosen backend, so these tests do not build
 * on each other.
 */
#include "logintestdata.h"
#include "testprofile.h"

#include "app/datapaths.h"
#include "app/profilemanager.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "privacy/databasepasswordbackend.h"
#include "privacy/passwordmanager.h"

#include <QDataStream>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using Kv::PasswordEntry;
using Kv::PasswordManager;

namespace {

// Keeps the order of the entries, because some tests check that the newest login comes first.
QStringList usernames(const QVector<PasswordEntry> &entries)
{
    QStringList names;
    for (const PasswordEntry &e : entries)
        names << e.username;
    return names;
}

} // namespace

// The login record, the password manager's helpers and backend choice, and
// the plain database backend, on the database of a fresh profile.
class PasswordManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls initTestCase() once and init() before each test function, and again before each
    // data row.
    void initTestCase();
    void init();

    void createHost_data();
    void createHost();
    void urlEncodePassword_data();
    void urlEncodePassword();
    void passwordToHash();
    void streamRecord();
    void streamRecordOfOtherVersions_data();
    void streamRecordOfOtherVersions();
    void streamRecordWithAFileChosenId_data();
    void streamRecordWithAFileChosenId();

    void plainHttpLoginOnlyOnAnEmptyHost();
    void plainFormLoginsAreNotMerged();
    void plainUpdateOfHttpLoginKeepsFormLogins();
    void plainUpdateOfFormLoginById();
    void plainEntriesByHostKeyNewestFirst();
    void plainRemoveAllKeepsExceptions();

    void managerChoosesBackendFromSettings();
    void switchBackend();
    void encryptedTableIsCreatedWhenMissing();

private:
    // A member, so that it lives as long as the test object and covers all the tests.
    Kv::ProfileManager m_profiles;
};

// The order matters: the settings file is placed in the path of the current profile, so the
// profile has to be chosen first.
void PasswordManagerTest::initTestCase()
{
    Kv::ProfileManager::initConfigDir();
    m_profiles.initCurrentProfile(QString());
    Kv::Settings::createSettings(
        Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini"));
}

// Without the stored key a new PasswordManager starts on "database". The encrypted table is not
// emptied here.
void PasswordManagerTest::init()
{
    runQuery(QStringLiteral("DELETE FROM autofill"));
    runQuery(QStringLiteral("DELETE FROM autofill_exceptions"));
    Kv::Settings().remove(QStringLiteral("PasswordManager/backend"));
}

void PasswordManagerTest::createHost_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("host");
    QTest::newRow("no port") << QUrl("https://example.com/login?x=1") << "example.com";
    QTest::newRow("explicit port") << QUrl("http://example.com:8080/") << "example.com:8080";
    // A port written in the URL stays in the key even when it is the scheme's default, so this
    // host and plain "example.com" are two different keys.
    QTest::newRow("explicit default port") << QUrl("https://example.com:443/") << "example.com:443";
    // The key uses the decoded Unicode name, not the ASCII form found in the URL.
    QTest::newRow("decoded host") << QUrl("http://xn--bcher-kva.de/") << "bücher.de";
    // A URL without a host falls back to the whole URL as its key.
    QTest::newRow("no host") << QUrl("file:///home/me/login.html") << "file:///home/me/login.html";
}

void PasswordManagerTest::createHost()
{
    QFETCH(QUrl, url);
    QFETCH(QString, host);
    QCOMPARE(PasswordManager::createHost(url), host);
}

void PasswordManagerTest::urlEncodePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("encoded");
    // Form encoding differs from QUrl's percent encoding in both characters: a blank becomes "+"
    // instead of "%20", and "~" is escaped instead of left alone.
    QTest::newRow("blank and tilde") << "a b~c" << QByteArray("a+b%7Ec");
    QTest::newRow("at sign") << "p@ss" << QByteArray("p%40ss");
    QTest::newRow("unreserved") << "Az09-._" << QByteArray("Az09-._");
    // A literal "+" has to become "%2B", since a bare "+" already stands for a blank. "=" and "&"
    // would otherwise split the form data.
    QTest::newRow("plus and equals") << "a+b=c&" << QByteArray("a%2Bb%3Dc%26");
    // One character can give several escapes: U+00E4 is the two bytes C3 A4 in UTF-8.
    QTest::newRow("utf-8") << "ä" << QByteArray("%C3%A4");
}

void PasswordManagerTest::urlEncodePassword()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, encoded);
    QCOMPARE(PasswordManager::urlEncodePassword(password), encoded);
}

void PasswordManagerTest::passwordToHash()
{
    QVERIFY(PasswordManager::passwordToHash(QString()).isNull());
    QCOMPARE(PasswordManager::passwordToHash(QStringLiteral("secret")),
        QByteArray("EgKPgdpl0m7lZCSy6T2kZbMJxT8="));
    // The length does not follow the input: this 11-character text gives 28 characters, just as
    // the 6-character one above does.
    QCOMPARE(PasswordManager::passwordToHash(QStringLiteral("another one")).size(), 28);
}

void PasswordManagerTest::streamRecord()
{
    // The id and time are set by hand below to values that can be recognised after the round trip.
    PasswordEntry written = loginEntry("example.com:8080", "alice", "pw", "user=alice&pass=pw");
    written.id = 42;
    written.updated = 7;

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << written;
    }
    // The version comes first, then the host before the id.
    QCOMPARE(bytes.left(4), QByteArray("\0\0\0\1", 4));

    // The record is read back into a default entry, so each compared value must have come from the
    // stream.
    QDataStream in(bytes);
    PasswordEntry read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.id, QVariant(42));
    QCOMPARE(read.host, written.host);
    QCOMPARE(read.username, written.username);
    QCOMPARE(read.password, written.password);
    QCOMPARE(read.data, written.data);
    QCOMPARE(read.updated, 7);

    // A record cut short leaves the entry as it was.
    QDataStream cut(bytes.left(bytes.size() - 3));
    // The time is the last field and takes four bytes. With three cut off, reading fails only
    // there, after the other fields have been read, so the reader must not touch the target entry
    // before the whole record is in.
    PasswordEntry untouched = loginEntry("keep", "me", "", "");
    cut >> untouched;
    QCOMPARE(untouched.host, QStringLiteral("keep"));
    QCOMPARE(untouched.username, QStringLiteral("me"));

    // Needs PasswordEntry to be known to Qt's meta type system; otherwise this line does not
    // compile.
    QVERIFY(QVariant::fromValue(written).canConvert<PasswordEntry>());
}

void PasswordManagerTest::streamRecordOfOtherVersions_data()
{
    QTest::addColumn<qint32>("version");
    // 0 and 2 are the neighbours of 1, the version that is written, so neither an older nor a
    // newer number is accepted.
    QTest::newRow("0") << 0;
    QTest::newRow("2") << 2;
}

void PasswordManagerTest::streamRecordOfOtherVersions()
{
    QFETCH(qint32, version);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << version << QStringLiteral("host") << QVariant(1);
    }
    QDataStream in(bytes);
    PasswordEntry read = loginEntry("keep", "me", "", "");
    in >> read;
    QCOMPARE(read.host, QStringLiteral("keep"));
    // Only the four bytes of the version have been consumed; the host and id after it are left in
    // the stream.
    QCOMPARE(in.device()->pos(), qint64(4));
}

// The id is a QVariant, so the stream itself names the type to be built. Whole numbers are
// accepted and other types are refused, even where their bytes are well formed.
void PasswordManagerTest::streamRecordWithAFileChosenId_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("read");
    // QVariant stream forms: quint32 type, qint8 null flag, the value.
    QTest::newRow("int") << QByteArray::fromHex("00000002" "00" "0000002a") << true;
    QTest::newRow("long long") << QByteArray::fromHex("00000004" "00" "000000000000002a") << true;
    // The count 0x60000000 claims 1,610,612,736 strings, while only a few bytes follow.
    QTest::newRow("text list of 1.6 billion entries")
        << QByteArray::fromHex("0000000b" "00" "60000000") << false;
    QTest::newRow("pen") << QByteArray::fromHex("0000004d" "00" "ffffffffffffffff") << false;
    // A complete value: two bytes of UTF-16 that spell "A". It is refused for its type alone.
    QTest::newRow("text") << QByteArray::fromHex("0000000a" "00" "00000002" "0041") << false;
}

void PasswordManagerTest::streamRecordWithAFileChosenId()
{
    QFETCH(QByteArray, id);
    QFETCH(bool, read);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(1) << QStringLiteral("host");
        // writeRawData() adds nothing of its own. Using << on the byte array would put a length in
        // front, and the reader would take that for the type.
        out.writeRawData(id.constData(), id.size());
        // The remaining fields are valid and in the order of a real record, so a refusal can only
        // come from the id.
        out << QStringLiteral("user") << QStringLiteral("pw") << QByteArray("d") << qint32(3);
    }
    QDataStream in(bytes);
    PasswordEntry entry = loginEntry("keep", "me", "", "");
    in >> entry;
    // A refused id must show in the stream status as well as leave the entry unchanged.
    QCOMPARE(in.status() == QDataStream::Ok, read);
    QCOMPARE(entry.host, read ? QStringLiteral("host") : QStringLiteral("keep"));
    if (read)
        QCOMPARE(entry.id.toLongLong(), 42);
}

// An entry with empty data is an HTTP login. The plain backend takes it only if the host has no
// login yet, whether the existing one is a form login, as on a.example, or another HTTP login, as
// on b.example. The refused entry is dropped without replacing anything.
void PasswordManagerTest::plainHttpLoginOnlyOnAnEmptyHost()
{
    Kv::DatabasePasswordBackend backend;
    backend.addEntry(loginEntry("a.example", "form", "1", "u=form&p=1"));
    backend.addEntry(loginEntry("a.example", "http", "2", QByteArray()));
    QCOMPARE(usernames(backend.getEntries(QUrl("http://a.example/"))), QStringList { "form" });

    backend.addEntry(loginEntry("b.example", "first", "1", QByteArray()));
    backend.addEntry(loginEntry("b.example", "second", "2", QByteArray()));
    QCOMPARE(usernames(backend.getEntries(QUrl("http://b.example/"))), QStringList { "first" });
}

// Adding does not look for an equal form login, so the same entry added twice gives two rows.
void PasswordManagerTest::plainFormLoginsAreNotMerged()
{
    Kv::DatabasePasswordBackend backend;
    const PasswordEntry login = loginEntry("a.example", "alice", "1", "u=alice&p=1");
    backend.addEntry(login);
    backend.addEntry(login);
    QCOMPARE(backend.getEntries(QUrl("http://a.example/")).size(), 2);
    QCOMPARE(backend.getAllEntries().size(), 2);
}

// An HTTP login is updated through its host and empty data, not through an id: the entry passed in
// has none, and even the user name changes from "http" to "http2". The form login on the same host
// must stay as it is.
void PasswordManagerTest::plainUpdateOfHttpLoginKeepsFormLogins()
{
    runQuery(QStringLiteral("INSERT INTO autofill (server, data, username, password, last_used) VALUES "
                       "('a.example', '', 'http', 'old', 5), "
                       "('a.example', 'u=form&p=f', 'form', 'f', 6)"));

    Kv::DatabasePasswordBackend backend;
    QVERIFY(backend.updateEntry(loginEntry("a.example", "http2", "new", QByteArray())));

    QCOMPARE(scalar(QStringLiteral("SELECT username || ':' || password FROM autofill WHERE "
                                   "length(data) = 0"))
                 .toString(),
        QStringLiteral("http2:new"));
    QCOMPARE(scalar(QStringLiteral("SELECT username || ':' || password || ':' || data FROM "
                                   "autofill WHERE length(data) > 0"))
                 .toString(),
        QStringLiteral("form:f:u=form&p=f"));
    // 5 + 6 = 11: the update leaves both times of last use alone.
    QCOMPARE(scalar(QStringLiteral("SELECT sum(last_used) FROM autofill")).toInt(), 11);
}

void PasswordManagerTest::plainUpdateOfFormLoginById()
{
    Kv::DatabasePasswordBackend backend;
    backend.addEntry(loginEntry("a.example", "alice", "1", "u=alice&p=1"));
    backend.addEntry(loginEntry("a.example", "bob", "2", "u=bob&p=2"));

    // Both logins were added just now, so their order is not relied on; alice is picked by name.
    // Reading her back also supplies the id that the update needs.
    PasswordEntry alice = backend.getEntries(QUrl("http://a.example/")).constFirst();
    if (alice.username != QLatin1String("alice"))
        alice = backend.getEntries(QUrl("http://a.example/")).constLast();
    alice.password = QStringLiteral("new");
    alice.data = "u=alice&p=new";
    QVERIFY(backend.updateEntry(alice));

    QCOMPARE(
        scalar(QStringLiteral("SELECT password FROM autofill WHERE username='alice'")).toString(),
        QStringLiteral("new"));
    QCOMPARE(
        scalar(QStringLiteral("SELECT password FROM autofill WHERE username='bob'")).toString(),
        QStringLiteral("2"));

    // No id: nothing matches, and the statement still ran.
    QVERIFY(backend.updateEntry(loginEntry("a.example", "bob", "x", "u=bob&p=x")));
    QCOMPARE(
        scalar(QStringLiteral("SELECT password FROM autofill WHERE username='bob'")).toString(),
        QStringLiteral("2"));
}

void PasswordManagerTest::plainEntriesByHostKeyNewestFirst()
{
    runQuery(QStringLiteral("INSERT INTO autofill (server, data, username, password, last_used) VALUES "
                       "('a.example', 'x=1', 'older', '1', 100), "
                       "('a.example', 'x=2', 'newer', '2', 200), "
                       "('a.example:8080', 'x=3', 'port', '3', 300)"));

    Kv::DatabasePasswordBackend backend;
    // The key is the host without a scheme, so an https URL finds these rows, while the row for
    // port 8080 belongs to another key.
    const QVector<PasswordEntry> list = backend.getEntries(QUrl("https://a.example/login"));
    QCOMPARE(usernames(list), (QStringList { "newer", "older" }));
    QCOMPARE(list.first().host, QStringLiteral("a.example"));
    QCOMPARE(list.first().data, QByteArray("x=2"));
    // The row has 200 as its last use, but the backend does not pass it on: the entry keeps -1.
    QCOMPARE(list.first().updated, -1);
    QCOMPARE(usernames(backend.getEntries(QUrl("http://a.example:8080/"))), QStringList { "port" });
    QVERIFY(backend.getEntries(QUrl("http://b.example/")).isEmpty());

    // Using a login makes it the newest.
    PasswordEntry older = list.last();
    // Stamps the row with the current time, far above the 200 of "newer", so the order turns
    // round.
    backend.updateLastUsed(older);
    QCOMPARE(usernames(backend.getEntries(QUrl("https://a.example/"))),
        (QStringList { "older", "newer" }));

    backend.removeEntry(older);
    QCOMPARE(usernames(backend.getEntries(QUrl("https://a.example/"))), QStringList { "newer" });
}

// Exceptions live in a table of their own, and removing all logins must not reach it.
void PasswordManagerTest::plainRemoveAllKeepsExceptions()
{
    runQuery(QStringLiteral("INSERT INTO autofill_exceptions (server) VALUES ('a.example')"));
    Kv::DatabasePasswordBackend backend;
    backend.addEntry(loginEntry("a.example", "alice", "1", "u=alice&p=1"));
    backend.removeAll();
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM autofill")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM autofill_exceptions")).toInt(), 1);
}

void PasswordManagerTest::managerChoosesBackendFromSettings()
{
    {
        // Lives in its own block, so it is destroyed before the second manager is created with a
        // different setting.
        PasswordManager manager;
        QCOMPARE(manager.availableBackends().keys().size(), 2);
        QVERIFY(manager.activeBackend() == manager.availableBackends().value("database"));
        QVERIFY(manager.activeBackend()->isActive());
        QCOMPARE(manager.activeBackend()->name(), QStringLiteral("Database (plaintext)"));
        QVERIFY(!manager.activeBackend()->hasSettings());
        QVERIFY(manager.availableBackends().value("database-encrypted")->hasSettings());
    }

    Kv::Settings().setValue(QStringLiteral("PasswordManager/backend"), QStringLiteral("nonsense"));
    PasswordManager manager;
    QVERIFY(manager.activeBackend() == manager.availableBackends().value("database"));
    // The stored value is not corrected.
    QCOMPARE(Kv::Settings().value(QStringLiteral("PasswordManager/backend")).toString(),
        QStringLiteral("nonsense"));

    // Adding and reading work on the fallback backend as on a chosen one.
    manager.addEntry(loginEntry("a.example", "alice", "1", "u=alice&p=1"));
    QCOMPARE(usernames(manager.getEntries(QUrl("http://a.example/"))), QStringList { "alice" });
    QCOMPARE(manager.getAllEntries().size(), 1);
}

void PasswordManagerTest::switchBackend()
{
    PasswordManager manager;
    Kv::PasswordBackend *plain = manager.activeBackend();
    QSignalSpy changed(&manager, &PasswordManager::passwordBackendChanged);

    // An unknown id is ignored completely: no signal is sent and no setting is written.
    manager.switchBackend(QStringLiteral("unknown"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!Kv::Settings().contains(QStringLiteral("PasswordManager/backend")));

    // Choosing the backend that is already active still counts as a switch: it sends the signal
    // and stores the id.
    manager.switchBackend(QStringLiteral("database"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(manager.activeBackend() == plain);
    QVERIFY(plain->isActive());
    QCOMPARE(Kv::Settings().value(QStringLiteral("PasswordManager/backend")).toString(),
        QStringLiteral("database"));

    // A backend registered from outside is not owned and cannot take a used id.
    Kv::DatabasePasswordBackend extra;
    QVERIFY(!manager.registerBackend(QStringLiteral("database"), &extra));
    QVERIFY(manager.registerBackend(QStringLiteral("extra"), &extra));
    // Only one backend is active at a time, so the plain one is switched off here.
    manager.switchBackend(QStringLiteral("extra"));
    QVERIFY(manager.activeBackend() == &extra);
    QVERIFY(!plain->isActive());
    // Removing the active backend returns the manager to "database". It also has to happen before
    // the end of the function: extra is declared after manager and destroyed first, and the
    // manager would be left with a pointer to a dead object.
    manager.unregisterBackend(&extra);
    QVERIFY(manager.activeBackend() == plain);
    QVERIFY(!manager.availableBackends().contains(QStringLiteral("extra")));
}

// Creating a manager is enough to bring the table back; no login is read or written. This also
// leaves the database complete again after the DROP.
void PasswordManagerTest::encryptedTableIsCreatedWhenMissing()
{
    runQuery(QStringLiteral("DROP TABLE autofill_encrypted"));
    QVERIFY(!Kv::SqlDatabase::instance()->database().tables().contains("autofill_encrypted"));

    PasswordManager manager;
    QVERIFY(Kv::SqlDatabase::instance()->database().tables().contains("autofill_encrypted"));
    // Dropping a table drops its indexes too, so the index must be created again as well. SQLite
    // keeps the text of the CREATE statement in sqlite_master, so a different spelling of the same
    // index would fail this comparison.
    QCOMPARE(
        scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='autofillEncryptedServer'"))
            .toString(),
        QStringLiteral("CREATE INDEX autofillEncryptedServer ON autofill_encrypted(server ASC)"));
}

KV_TEST_MAIN(PasswordManagerTest)
#include "tst_passwordmanager.moc"
