#include "app/settings.h"
#include "app/settingsfilecheck.h"
#include "network/storedproxy.h"
#include "preferences/proxyconfigpage.h"

#include "proxypageview.h"
#include "storedproxyrule.h"
#include "testprofile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One line of a generated settings file.
struct FileLine
{
    enum Kind { Header, Key };
    QByteArray text;
    Kind kind = Key;
    // A line of the proxy's settings: its section's header or one of its
    // keys, wherever it stands.
    bool proxy = false;
};

QByteArray fileBytes(const QVector<FileLine> &lines)
{
    QByteArray bytes;
    for (const FileLine &line : lines)
        bytes += line.text + '\n';
    return bytes;
}

// A settings file with a proxy in one of the forms a file may hold it:
// every type 0 to 5, a word and an empty value; usable and unusable hosts
// and ports; its keys in its own section, written out in the general
// section, in both, or not at all. Other sections come before and after it,
// one of them with keys of the proxy's names.
QVector<FileLine> generatedFile(quint32 seed)
{
    QRandomGenerator random(seed);
    const auto pick = [&random](const QList<QByteArray> &from) {
        return from.at(int(random.bounded(quint32(from.size()))));
    };
    const QByteArray absent = "-";
    QList<QPair<QByteArray, QByteArray>> proxyKeys {
        { "proxyType", pick({ absent, "0", "1", "2", "3", "3", "1", "4", "5", "HTTP", "", "7" }) },
        { "hostName",
            pick({ absent, "proxy.example", "proxy.example", "10.1.2.3", "Proxy.Example",
                "my proxy", "", "http://p.example/" }) },
        { "port", pick({ absent, "3128", "1080", "3128", "0", "70000", "x", "" }) },
        { "username", pick({ absent, "me" }) },
        { "password", pick({ absent, "secret" }) },
    };
    // 0: own section, 1: general section, 2: both, 3: none.
    const int form = random.bounded(8) == 0 ? 3 : int(random.bounded(3));

    QVector<FileLine> general { { "[General]", FileLine::Header, false },
        { "installed=true", FileLine::Key, false }, { "afterLaunch=2", FileLine::Key, false } };
    QVector<FileLine> proxySection { { "[Proxy-Settings]", FileLine::Header, true } };
    for (const auto &key : qAsConst(proxyKeys)) {
        if (key.second == absent)
            continue;
        const bool inGeneral = form == 1 || (form == 2 && random.bounded(2));
        if (form == 3)
            continue;
        if (inGeneral)
            general.append({ "Proxy-Settings\\" + key.first + '=' + key.second, FileLine::Key, true });
        else
            proxySection.append({ key.first + '=' + key.second, FileLine::Key, true });
        // Given twice, once in each form: the section's value counts.
        if (form == 2 && !inGeneral && random.bounded(4) == 0)
            general.append({ "Proxy-Settings\\" + key.first + "=2", FileLine::Key, true });
    }
    QVector<QVector<FileLine>> sections {
        { { "[AdBlock]", FileLine::Header, false }, { "enabled=true", FileLine::Key, false } },
        { { "[Sync]", FileLine::Header, false }, { "hostName=sync.example", FileLine::Key, false },
            { "port=443", FileLine::Key, false } },
        { { "[Web-Settings]", FileLine::Header, false },
            { "homePage=https://start.example/", FileLine::Key, false },
            { "DoNotTrack=true", FileLine::Key, false } },
    };
    if (proxySection.size() > 1 || random.bounded(2))
        sections.append(proxySection);
    for (int i = sections.size() - 1; i > 0; --i)
        std::swap(sections[i], sections[int(random.bounded(quint32(i + 1)))]);
    sections.insert(int(random.bounded(quint32(sections.size() + 1))), general);

    QVector<FileLine> lines;
    for (const QVector<FileLine> &section : qAsConst(sections))
        lines += section;
    return lines;
}

// The ways a line is damaged so that it does not read.
QStringList damageForms(const FileLine &line)
{
    if (line.kind == FileLine::Header)
        return { "its closing bracket lost", "its opening bracket lost", "a quote after it" };
    return { "its equals sign lost", "a quote left open", "a stored value cut short",
        "a stored value of an unknown type" };
}

QByteArray damaged(const QByteArray &text, const QString &form)
{
    QByteArray result = text;
    if (form == QLatin1String("its closing bracket lost"))
        result.remove(result.indexOf(']'), 1);
    else if (form == QLatin1String("its opening bracket lost"))
        result.remove(result.indexOf('['), 1);
    else if (form == QLatin1String("a quote after it") || form == QLatin1String("a quote left open"))
        result += '"';
    else if (form == QLatin1String("its equals sign lost"))
        result.remove(result.indexOf('='), 1);
    else if (form == QLatin1String("a stored value cut short"))
        result = result.left(result.indexOf('=') + 1) + "@Variant(\\0\\0\\0\\x2\\0\\0";
    else
        result = result.left(result.indexOf('=') + 1) + "@Variant(\\0\\0\\0\\x4e\\x1\\x2\\x3\\x4)";
    return result;
}

} // namespace

// The stored proxy on every road a start reads it by: generated settings
// files, each line damaged in turn, the file unreadable, its mended lines
// not written back. The launcher and the browser always go by the same
// answer, the answer is the proxy the Proxy page shows or "refused", a
// damaged file goes by what it held undamaged or is refused, and later
// starts go by the same answer until a choice is saved.
class StoredProxyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void knownOrRefused_data();
    void knownOrRefused();
    void unreadableFileRefusesTheProxy();
    void savedChoiceEndsTheRefusal();

private:
    QString writeFile(const QByteArray &bytes);

    QTemporaryDir m_folder;
    int m_files = 0;
};

void StoredProxyTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void StoredProxyTest::cleanupTestCase()
{
    Kv::Settings::createSettings(m_folder.filePath(QStringLiteral("last.ini")));
}

// Each file under a name of its own: the settings object may serve a file of
// a name it read before from its cache when its size and time match.
QString StoredProxyTest::writeFile(const QByteArray &bytes)
{
    const QString path = m_folder.filePath(QStringLiteral("settings-%1.ini").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void StoredProxyTest::knownOrRefused_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 32; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void StoredProxyTest::knownOrRefused()
{
    QFETCH(quint32, seed);
    const QVector<FileLine> lines = generatedFile(seed);
    const QByteArray undamaged = fileBytes(lines);

    const auto fail = [&](const QString &what, const QByteArray &bytes, const QString &why) {
        return QStringLiteral("seed %1, %2:\n%3\nfile:\n%4")
            .arg(seed)
            .arg(what, why, QString::fromLatin1(bytes));
    };

    // What the file undamaged goes by, written back or not (it reads whole).
    QString path = writeFile(undamaged);
    const QString intended = StoredProxyRule::start(path, false, proxyPageWidgets).browser;
    QString why = StoredProxyRule::broken(writeFile(undamaged), false, proxyPageWidgets);
    QVERIFY2(why.isEmpty(), qPrintable(fail(QStringLiteral("undamaged"), undamaged, why)));

    QRandomGenerator random(seed);
    for (int i = 0; i < lines.size(); ++i) {
        QStringList forms = damageForms(lines.at(i));
        // A line of another section may lose its proxy at most where its
        // quotes run on over the proxy's lines; other damage leaves the proxy
        // as it was. Each such line gets one of those forms.
        const bool exact = !lines.at(i).proxy && lines.at(i).kind == FileLine::Key;
        if (exact) {
            forms.removeAll(QStringLiteral("a quote left open"));
            forms = QStringList { forms.at(int(random.bounded(quint32(forms.size())))) };
        }
        for (const QString &form : qAsConst(forms)) {
            QVector<FileLine> copy = lines;
            copy[i].text = damaged(copy.at(i).text, form);
            const QByteArray bytes = fileBytes(copy);
            for (const bool writeBackFails : { false, true }) {
                const QString what = QStringLiteral("line %1 (%2) with %3, %4")
                                         .arg(i + 1)
                                         .arg(QString::fromLatin1(lines.at(i).text), form,
                                             writeBackFails ? QStringLiteral("write-back failing")
                                                            : QStringLiteral("written back"));
                why = StoredProxyRule::broken(
                    writeFile(bytes), writeBackFails, proxyPageWidgets, intended, exact);
                QVERIFY2(why.isEmpty(), qPrintable(fail(what, bytes, why)));
            }
        }
    }
}

// A file that cannot be read at all (here a folder in its place): the proxy
// it named is not known, so it is refused, on this start and the next ones,
// and the page says why.
void StoredProxyTest::unreadableFileRefusesTheProxy()
{
    const QString path = m_folder.filePath(QStringLiteral("unreadable/settings.ini"));
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(Kv::SettingsFileCheck::checkFile(path).fileRead, false);
    const QString why = StoredProxyRule::broken(path, false, proxyPageWidgets);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(
        StoredProxyRule::start(path, false, proxyPageWidgets).browser, QStringLiteral("refused"));
    Kv::ProxyConfigPage page;
    const QString said = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"))->text();
    QVERIFY2(said.contains(QStringLiteral("The settings file could not be read (")), qPrintable(said));
}

// The lines that did not read hold the proxy refused until the person saves
// a choice on the Proxy page; then the saved choice counts.
void StoredProxyTest::savedChoiceEndsTheRefusal()
{
    const QString path = writeFile(
        "[General]\ninstalled=true\n[Proxy-Settings]\nhostName=proxy.example\nport=3128\n"
        "password=@Variant(\\0\\0\\0\\x4e\\x1)secret\nproxyType=\"3\n");
    Kv::Settings::openFile(path, path + QStringLiteral(".damaged"));
    const Kv::StoredProxy stored = Kv::StoredProxy::fromSettings();
    QCOMPARE(stored.refusal(), Kv::StoredProxy::UnreadLines);
    QCOMPARE(stored.unreadLines(),
        (QStringList { QStringLiteral("6: password=@Variant(\\0\\0\\0\\x4e\\x1)secret"),
            QStringLiteral("7: proxyType=\"3") }));
    {
        Kv::ProxyConfigPage page;
        const QString said = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"))->text();
        QVERIFY2(said.contains(QStringLiteral("line 7: proxyType=\"3")), qPrintable(said));
        // The password stays hidden.
        QVERIFY2(said.contains(QStringLiteral("line 6: password\u2026")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("secret")), qPrintable(said));
        // The proxy as far as it read, for the person to check and save.
        QCOMPARE(page.findChildren<QLineEdit *>().at(0)->text(), QStringLiteral("proxy.example"));
        QVERIFY(page.save());
    }
    Kv::Settings::syncSettings();
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::checkFile(path);
    QVERIFY(check.isReadable());
    const Kv::StoredProxy saved
        = Kv::StoredProxy::fromValues(check.values(Kv::StoredProxy::keys()));
    QCOMPARE(saved.refusal(), Kv::StoredProxy::NotRefused);
    QCOMPARE(saved.engineProxy().hostName(), QStringLiteral("proxy.example"));
    QCOMPARE(saved.engineProxy().type(), QNetworkProxy::HttpProxy);
}

KV_TEST_MAIN(StoredProxyTest)

#include "tst_storedproxy.moc"
