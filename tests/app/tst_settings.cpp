/*
 * Tests the settings wrapper against a real INI file in a temporary folder. The file is chosen
 * once for the whole run, and the keys the tests share are cleared before each test. The tests
 * then work through short-lived Settings objects, which share one store: what one writes, the next
 * one reads. Results are checked through a wrapper or, after a sync, in the file itself.
 */
#include "diskfull.h"
#include "testprofile.h"

#include "app/savefailure.h"
#include "app/settings.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Kv::Settings;

class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void readsAndWritesKeys();
    void missingKeyGivesDefaultAndWritesNothing();
    void innerWrapperStartsAtTopLevel();
    void unclosedGroupIsClosed();
    void unclosedGroupInsideOuterGroup();
    void removeGroup();
    // Last: the settings object keeps the error it met.
    void failedSyncKeepsTheFileAndIsReported();

private:
    QTemporaryDir m_dir;
    QString m_fileName;
};

void SettingsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fileName = m_dir.filePath(QStringLiteral("settings.ini"));
    Settings::createSettings(m_fileName);
}

// Qt Test calls this before each test function. A test that writes outside these two groups and
// this key must have its key added here, or the value carries over into later tests.
void SettingsTest::init()
{
    Settings settings;
    for (const QString &group : { QStringLiteral("Web-Settings"), QStringLiteral("Themes") })
        settings.remove(group);
    settings.remove(QStringLiteral("topLevel"));
    settings.sync();
}

void SettingsTest::readsAndWritesKeys()
{
    {
        Settings settings;
        settings.setValue(QStringLiteral("Web-Settings/DoNotTrack"), true);
        settings.beginGroup(QStringLiteral("Themes"));
        settings.setValue(QStringLiteral("activeTheme"), QStringLiteral("dark"));
        settings.endGroup();
        QVERIFY(settings.contains(QStringLiteral("Themes/activeTheme")));
    }
    Settings::syncSettings();

    // Read without the wrapper, to check the full names as stored: the group "Themes" and the bare
    // key "activeTheme" make "Themes/activeTheme".
    const QSettings file(m_fileName, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Web-Settings/DoNotTrack")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("Themes/activeTheme")).toString(), QStringLiteral("dark"));
}

void SettingsTest::missingKeyGivesDefaultAndWritesNothing()
{
    // Pending changes go out first, so that a difference found at the end can only come from the
    // reads in between.
    Settings::syncSettings();
    QFile file(m_fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Settings settings;
    QCOMPARE(settings.value(QStringLiteral("Web-Settings/missing"), 42).toInt(), 42);
    QVERIFY(!settings.contains(QStringLiteral("Web-Settings/missing")));
    settings.sync();

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void SettingsTest::innerWrapperStartsAtTopLevel()
{
    Settings outer;
    outer.setValue(QStringLiteral("topLevel"), QStringLiteral("top"));
    outer.beginGroup(QStringLiteral("Web-Settings"));
    // The same bare name now exists twice, as "topLevel" with "top" and as "Web-Settings/topLevel"
    // with "inside", so the value read shows which group is in force.
    outer.setValue(QStringLiteral("topLevel"), QStringLiteral("inside"));
    {
        Settings inner;
        QCOMPARE(inner.value(QStringLiteral("topLevel")).toString(), QStringLiteral("top"));
        inner.setValue(QStringLiteral("Themes/fromInner"), 1);
    }
    // The outer wrapper is back inside its group.
    QCOMPARE(outer.value(QStringLiteral("topLevel")).toString(), QStringLiteral("inside"));
    outer.endGroup();
    // Had the inner wrapper written within the outer group, the key would be
    // "Web-Settings/Themes/fromInner" and this would read 0.
    QCOMPARE(outer.value(QStringLiteral("Themes/fromInner")).toInt(), 1);
}

void SettingsTest::unclosedGroupIsClosed()
{
    Settings outer;
    outer.setValue(QStringLiteral("topLevel"), QStringLiteral("top"));
    {
        Settings inner;
        // Left open on purpose. If it outlived the wrapper, the read below would look for
        // "Themes/topLevel", which does not exist.
        inner.beginGroup(QStringLiteral("Themes"));
    }
    QCOMPARE(outer.value(QStringLiteral("topLevel")).toString(), QStringLiteral("top"));
}

void SettingsTest::unclosedGroupInsideOuterGroup()
{
    Settings outer;
    outer.setValue(QStringLiteral("Web-Settings/key"), QStringLiteral("web"));
    outer.beginGroup(QStringLiteral("Web-Settings"));
    {
        Settings inner;
        inner.beginGroup(QStringLiteral("Themes"));
    }
    // Fails if too little or too much is closed: neither "Web-Settings/Themes/key" nor a top-level
    // "key" exists.
    QCOMPARE(outer.value(QStringLiteral("key")).toString(), QStringLiteral("web"));
    outer.endGroup();
}

void SettingsTest::removeGroup()
{
    Settings settings;
    settings.setValue(QStringLiteral("Themes/a"), 1);
    settings.setValue(QStringLiteral("Themes/b"), 2);
    settings.remove(QStringLiteral("Themes"));
    QVERIFY(!settings.contains(QStringLiteral("Themes/a")));
    QVERIFY(!settings.contains(QStringLiteral("Themes/b")));
}

void SettingsTest::failedSyncKeepsTheFileAndIsReported()
{
    Settings().setValue(QStringLiteral("topLevel"), QStringLiteral("kept"));
    Settings::syncSettings();
    QFile file(m_fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    // Changed while there is still room, so that it is the sync that fails.
    Settings().setValue(QStringLiteral("topLevel"), QStringLiteral("changed"));
    {
        DiskFull full;
        Settings::syncSettings();
        Settings().sync();
    }
    // Two syncs failed on the full disk, yet one report is expected.
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), m_fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), good);
    file.close();

    // The change was not dropped: it goes out with the next sync.
    Settings::syncSettings();
    QCOMPARE(QSettings(m_fileName, QSettings::IniFormat).value(QStringLiteral("topLevel")).toString(),
        QStringLiteral("changed"));
}

KV_TEST_CORE_MAIN(SettingsTest)
#include "tst_settings.moc"
