#include "testprofile.h"

#include "app/datapaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using Kv::DataPaths;

// The folder table is one per process: the tests run in order and build on
// each other (profile selection once, the portable layout last).
class DataPathsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folders();
    void tempFolder();
    void profileSelection();
    void clearTempData();
    void portableLayout();

private:
    QString m_profilePath;
};

void DataPathsTest::folders()
{
    const QString resources
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kelvra");
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Kelvra");

    QCOMPARE(DataPaths::path(DataPaths::Resources), resources);
    QCOMPARE(DataPaths::path(DataPaths::UserData), userData);
    QVERIFY(QFileInfo(userData).isDir());
    QCOMPARE(DataPaths::path(DataPaths::Profiles), userData + QStringLiteral("/profiles"));

    // The bundle's folders come first, the user's second.
    QCOMPARE(DataPaths::allPaths(DataPaths::Themes),
        (QStringList {
            resources + QStringLiteral("/themes"), userData + QStringLiteral("/themes") }));
    QCOMPARE(DataPaths::path(DataPaths::Themes), resources + QStringLiteral("/themes"));
    QCOMPARE(DataPaths::allPaths(DataPaths::Locale),
        (QStringList {
            resources + QStringLiteral("/locale"), userData + QStringLiteral("/locale") }));
    QCOMPARE(DataPaths::allPaths(DataPaths::Plugins),
        (QStringList {
            resources + QStringLiteral("/plugins"), userData + QStringLiteral("/plugins") }));

    QCOMPARE(DataPaths::path(DataPaths::Cache),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/kelvra"));

    // Nothing is known of the profile before it is chosen.
    QVERIFY(DataPaths::currentProfilePath().isEmpty());
    QVERIFY(DataPaths::allPaths(DataPaths::Sessions).isEmpty());
    QVERIFY(DataPaths::path(static_cast<DataPaths::Path>(10)).isEmpty());
}

void DataPathsTest::tempFolder()
{
    const QString temp = DataPaths::path(DataPaths::Temp);
    QCOMPARE(
        temp, QDir::tempPath() + QStringLiteral("/kelvra-") + QString::fromUtf8(qgetenv("USER")));

    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(temp).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

void DataPathsTest::profileSelection()
{
    const QString cache = DataPaths::path(DataPaths::Cache);
    m_profilePath = DataPaths::path(DataPaths::Profiles) + QStringLiteral("/default");
    DataPaths::setCurrentProfilePath(m_profilePath);

    QCOMPARE(DataPaths::currentProfilePath(), m_profilePath);
    QCOMPARE(DataPaths::path(DataPaths::Sessions), m_profilePath + QStringLiteral("/sessions"));
    QVERIFY(QFileInfo(m_profilePath + QStringLiteral("/sessions")).isDir());
    QCOMPARE(DataPaths::path(DataPaths::Cache), cache);
    QVERIFY(QFileInfo(cache).isDir());

    // The first selection stays.
    const QString other = DataPaths::path(DataPaths::Profiles) + QStringLiteral("/other");
    DataPaths::setCurrentProfilePath(other);
    QCOMPARE(DataPaths::currentProfilePath(), m_profilePath);
    QCOMPARE(
        DataPaths::allPaths(DataPaths::CurrentProfile), (QStringList { m_profilePath, other }));
    QCOMPARE(DataPaths::allPaths(DataPaths::Sessions),
        QStringList { m_profilePath + QStringLiteral("/sessions") });
    QCOMPARE(DataPaths::allPaths(DataPaths::Cache), QStringList { cache });
    QVERIFY(!QFileInfo::exists(other));
}

void DataPathsTest::clearTempData()
{
    const QString temp = DataPaths::path(DataPaths::Temp);
    QVERIFY(QDir().mkpath(temp + QStringLiteral("/sub")));
    QFile file(temp + QStringLiteral("/sub/file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    DataPaths::clearTempData();
    QVERIFY(!QFileInfo::exists(temp));
}

void DataPathsTest::portableLayout()
{
    const QString resources = DataPaths::path(DataPaths::Resources);
    const QString share = QDir::cleanPath(resources + QStringLiteral("/.."));
    const bool shareExisted = QFileInfo::exists(share);
    const bool resourcesExisted = QFileInfo::exists(resources);
    const QStringList themes = DataPaths::allPaths(DataPaths::Themes);

    DataPaths::setPortableVersion();
    QCOMPARE(DataPaths::path(DataPaths::UserData), resources);
    QCOMPARE(DataPaths::path(DataPaths::Profiles), resources + QStringLiteral("/profiles"));
    QCOMPARE(DataPaths::path(DataPaths::Temp), resources + QStringLiteral("/tmp"));
    const bool tempMade = QFileInfo(resources + QStringLiteral("/tmp")).isDir();
    QCOMPARE(DataPaths::allPaths(DataPaths::Themes), themes);

    // The bundle folder lies in the build tree: leave it as it was.
    QDir().rmdir(resources + QStringLiteral("/tmp"));
    if (!resourcesExisted)
        QDir().rmdir(resources);
    if (!shareExisted)
        QDir().rmdir(share);
    QVERIFY(tempMade);
}

KV_TEST_CORE_MAIN(DataPathsTest)
#include "tst_datapaths.moc"
