#include "refusedunshare.h"
#include "testprofile.h"

#include "app/instancefolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <paths.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using InstanceFolder::Call;
using InstanceFolder::Descriptor;
using InstanceFolder::Road;

Q_DECLARE_METATYPE(InstanceFolder::Road)

// The instances' folder and the roads into it, each on its own: where a
// socket is bound and reached, what stands in the way of a name, and where
// the starts meet.
class InstanceFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roads_data();
    void roads();
    void roadsWhereUnshareIsRefused_data();
    void roadsWhereUnshareIsRefused();
    void connectsOnlyToASocket_data();
    void connectsOnlyToASocket();
    void entryInTheWayGoes_data();
    void entryInTheWayGoes();
    void startsMeetWhereOneServes();
};

namespace {

// The variable that has this test, started again, refuse unshare() with the
// error it names and try the roads there.
const char RefusalVariable[] = "KELVRA_TEST_REFUSE_UNSHARE";

QByteArray workingFolder()
{
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof(folder)) ? QByteArray(folder) : QByteArray();
}

// A folder whose path has at least `length` characters.
QString deepFolder(const QString &base, int length)
{
    QString folder = base;
    while (folder.size() < length)
        folder += QLatin1Char('/') + QString(qMin(200, length), QLatin1Char('d'));
    return folder;
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A socket listening at `name` in the folder open as `folder`, bound by the
// first road there is.
int listeningSocket(int folder, const QByteArray &folderPath, const QByteArray &name)
{
    Descriptor fd(newSocket());
    if (InstanceFolder::addressIn(folder, folderPath, fd.get(), name, Call::Bind) != 0
        || ::listen(fd.get(), 8) != 0)
        return -1;
    return fd.release();
}

bool isSocketIn(int folder, const QByteArray &name)
{
    struct stat info = {};
    return ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// Whether a connection waits on the listening socket `fd`, taken from a
// process of this user.
bool connectionWaits(int fd)
{
    const Descriptor taken(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    return taken.isValid()
        && ::getsockopt(taken.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && credentials.uid == ::geteuid();
}

// Started again with RefusalVariable: under the filter, the thread's road
// is refused with that error, the child's serves, and the working folder
// stays. Says what went wrong, if anything.
QString triedUnderTheFilter()
{
    const QByteArray refusal = qgetenv(RefusalVariable);
    const int error = refusal == "ENOSYS" ? ENOSYS : EPERM;
    if (!refuseUnshare(error))
        return QStringLiteral("no filter");
    QTemporaryDir base(QStringLiteral(_PATH_TMP "kvf-XXXXXX"));
    const QByteArray path = QFile::encodeName(deepFolder(base.path(), 200));
    if (!QDir().mkpath(QFile::decodeName(path)))
        return QStringLiteral("no folder");
    QString problem;
    const Descriptor folder(InstanceFolder::openOwnerFolder(path, problem));
    const QByteArray before = workingFolder();
    Descriptor fd(newSocket());
    bool served = true;
    int result = InstanceFolder::addressBy(
        Road::OwnThread, folder.get(), path, fd.get(), "s", Call::Bind, served);
    if (served || result != error)
        return QStringLiteral("the thread's road served, or said %1").arg(qt_error_string(result));
    result = InstanceFolder::addressBy(
        Road::Child, folder.get(), path, fd.get(), "s", Call::Bind, served);
    if (!served || result != 0 || !isSocketIn(folder.get(), "s") || ::listen(fd.get(), 8) != 0)
        return QStringLiteral("the child's road: %1").arg(qt_error_string(result));
    const Descriptor client(newSocket());
    result = InstanceFolder::addressBy(
        Road::Child, folder.get(), path, client.get(), "s", Call::Connect, served);
    if (!served || result != 0 || !connectionWaits(fd.get()))
        return QStringLiteral("the child's road did not connect: %1").arg(qt_error_string(result));
    if (workingFolder() != before)
        return QStringLiteral("the working folder changed");
    return QString();
}

} // namespace

void InstanceFolderTest::roads_data()
{
    QTest::addColumn<Road>("road");
    // The folder's path fits a socket's address, with the name, or not.
    QTest::addColumn<bool>("shortPath");
    // Whether the road serves there (this test runs with /proc, and may
    // unshare).
    QTest::addColumn<bool>("serves");
    const QPair<Road, const char *> roads[] = { { Road::DescriptorView, "the descriptor's view" },
        { Road::FolderPath, "the folder's path" }, { Road::OwnThread, "a thread of its own" },
        { Road::Child, "a child process" } };
    for (const auto &road : roads) {
        for (const bool shortPath : { true, false }) {
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2 path")
                    .arg(QLatin1String(road.second),
                        shortPath ? QStringLiteral("a short") : QStringLiteral("a long"))))
                << road.first << shortPath << (shortPath || road.first != Road::FolderPath);
        }
    }
}

void InstanceFolderTest::roads()
{
    QFETCH(Road, road);
    QFETCH(bool, shortPath);
    QFETCH(bool, serves);

    // A road binds in the very folder that was opened, and reaches a socket
    // there, or tells that it cannot serve and leaves the socket as it was.
    // No road changes the working folder.
    QTemporaryDir base(QStringLiteral(_PATH_TMP "kvf-XXXXXX"));
    QVERIFY(base.isValid());
    const QByteArray path
        = QFile::encodeName(shortPath ? base.path() : deepFolder(base.path(), 300));
    QVERIFY(QDir().mkpath(QFile::decodeName(path)));
    QString problem;
    const Descriptor folder(InstanceFolder::openOwnerFolder(path, problem));
    QVERIFY2(folder.isValid(), qPrintable(problem));
    const QByteArray before = workingFolder();
    const QByteArray name = QByteArray(44, 'n') + ".new-1234567";

    const Descriptor server(newSocket());
    bool served = false;
    int error = InstanceFolder::addressBy(
        road, folder.get(), path, server.get(), name, Call::Bind, served);
    QCOMPARE(served, serves);
    QCOMPARE(workingFolder(), before);
    if (!serves) {
        QCOMPARE(error, ENAMETOOLONG);
        QVERIFY(!isSocketIn(folder.get(), name));
        // Still unbound: the next road can bind it.
        QCOMPARE(InstanceFolder::addressBy(
                     Road::Child, folder.get(), path, server.get(), name, Call::Bind, served),
            0);
        QVERIFY(served);
    } else {
        QCOMPARE(error, 0);
    }
    QVERIFY(isSocketIn(folder.get(), name));
    QCOMPARE(::listen(server.get(), 8), 0);

    const Descriptor client(newSocket());
    error = InstanceFolder::addressBy(
        road, folder.get(), path, client.get(), name, Call::Connect, served);
    QCOMPARE(served, serves);
    QCOMPARE(workingFolder(), before);
    if (!serves)
        QCOMPARE(
            InstanceFolder::addressIn(folder.get(), path, client.get(), name, Call::Connect), 0);
    else
        QCOMPARE(error, 0);
    QVERIFY(connectionWaits(server.get()));
}

void InstanceFolderTest::roadsWhereUnshareIsRefused_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::newRow("EPERM") << "EPERM";
    QTest::newRow("ENOSYS") << "ENOSYS";
}

void InstanceFolderTest::roadsWhereUnshareIsRefused()
{
    QFETCH(QString, refusal);
    // The filter stays with the process that has it: tried in a copy of
    // this test.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(RefusalVariable), refusal);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    const QByteArray said = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
}

void InstanceFolderTest::connectsOnlyToASocket_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("error");
    QTest::newRow("nothing") << "nothing" << ENOENT;
    QTest::newRow("a file") << "file" << ECONNREFUSED;
    QTest::newRow("a folder") << "folder" << ECONNREFUSED;
    QTest::newRow("a link to a listening socket") << "link" << ECONNREFUSED;
}

void InstanceFolderTest::connectsOnlyToASocket()
{
    QFETCH(QString, entry);
    QFETCH(int, error);

    // Whatever else is at the name counts as nobody listening: a link is
    // never followed, however it leads to a socket that listens.
    QTemporaryDir base(QStringLiteral(_PATH_TMP "kvf-XXXXXX"));
    QVERIFY(base.isValid());
    const QByteArray path = QFile::encodeName(base.path());
    QString problem;
    const Descriptor folder(InstanceFolder::openOwnerFolder(path, problem));
    QVERIFY2(folder.isValid(), qPrintable(problem));
    const Descriptor elsewhere(listeningSocket(folder.get(), path, "elsewhere"));
    QVERIFY(elsewhere.isValid());
    const QByteArray at = path + "/server";
    if (entry == QLatin1String("file")) {
        QFile file(QFile::decodeName(at));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (entry == QLatin1String("folder")) {
        QCOMPARE(::mkdir(at.constData(), 0700), 0);
    } else if (entry == QLatin1String("link")) {
        QCOMPARE(::symlink("elsewhere", at.constData()), 0);
    }
    const Descriptor client(newSocket());
    QCOMPARE(InstanceFolder::addressIn(folder.get(), path, client.get(), "server", Call::Connect),
        error);
    QCOMPARE(::fcntl(elsewhere.get(), F_SETFL, O_NONBLOCK), 0);
    QVERIFY(!connectionWaits(elsewhere.get()));
}

void InstanceFolderTest::entryInTheWayGoes_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("setAside");
    QTest::newRow("a link to a file") << "link" << false;
    QTest::newRow("an empty folder") << "empty folder" << false;
    QTest::newRow("a folder with a file") << "folder" << true;
    QTest::newRow("a second name of a file") << "hard link" << false;
}

void InstanceFolderTest::entryInTheWayGoes()
{
    QFETCH(QString, entry);
    QFETCH(bool, setAside);

    // The name is free afterwards, and nothing the entry led to or held is
    // lost: what cannot be removed is set aside beside it.
    QTemporaryDir base(QStringLiteral(_PATH_TMP "kvf-XXXXXX"));
    QVERIFY(base.isValid());
    const QByteArray path = QFile::encodeName(base.path());
    const QString kept = base.filePath(QStringLiteral("kept"));
    {
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("the person's"), qint64(12));
    }
    const QByteArray folderPath = path + "/folder";
    QCOMPARE(::mkdir(folderPath.constData(), 0700), 0);
    const QByteArray at = folderPath + "/name";
    if (entry == QLatin1String("link")) {
        QCOMPARE(::symlink(QFile::encodeName(kept).constData(), at.constData()), 0);
    } else if (entry == QLatin1String("hard link")) {
        QCOMPARE(::link(QFile::encodeName(kept).constData(), at.constData()), 0);
    } else {
        QCOMPARE(::mkdir(at.constData(), 0700), 0);
        if (entry == QLatin1String("folder"))
            QVERIFY(QFile::copy(kept, QFile::decodeName(at + "/inside")));
    }
    QString problem;
    const Descriptor folder(InstanceFolder::openOwnerFolder(folderPath, problem));
    QVERIFY2(folder.isValid(), qPrintable(problem));
    QVERIFY(InstanceFolder::removeEntry(folder.get(), "name"));

    struct stat info = {};
    QVERIFY(::lstat(at.constData(), &info) != 0 && errno == ENOENT);
    const QStringList aside = QDir(QFile::decodeName(folderPath))
                                  .entryList({ QStringLiteral("name.aside-*") }, QDir::AllEntries);
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    if (setAside) {
        QFile inside(QFile::decodeName(folderPath) + QLatin1Char('/') + aside.first()
            + QStringLiteral("/inside"));
        QVERIFY(inside.open(QIODevice::ReadOnly));
        QCOMPARE(inside.readAll(), QByteArray("the person's"));
    }
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the person's"));
}

void InstanceFolderTest::startsMeetWhereOneServes()
{
    // The rules put the folder in the temporary folder while its name is
    // free there, else in the runtime folder; a server of the name in any of
    // the places decides where the starts meet.
    const QByteArray own = "kelvra-" + QByteArray::number(::geteuid());
    const QByteArray inTemp = InstanceFolder::tempFolder() + '/' + own;
    const QByteArray runtime
        = QFile::encodeName(QDir::cleanPath(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"))))
        + '/' + own;
    QList<QByteArray> places = InstanceFolder::places();
    QCOMPARE(places.first(), inTemp);
    QVERIFY(places.contains(runtime));
    QVERIFY(
        places.contains(QFile::encodeName(QDir::cleanPath(QStringLiteral(_PATH_TMP))) + '/' + own));

    // A file of the person's at the name.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(inTemp)));
    {
        QFile file(QFile::decodeName(inTemp));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const auto removeFile = qScopeGuard([&file] { file.remove(); });
        places = InstanceFolder::places();
        QCOMPARE(places.first(), runtime);
    }

    // A runtime folder others may enter is none: the program's own in the
    // cache folder stands in.
    const QByteArray namedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir loose;
    QVERIFY(loose.isValid());
    QCOMPARE(::chmod(QFile::encodeName(loose.path()).constData(), 0755), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(loose.path()));
    places = InstanceFolder::places();
    qputenv("XDG_RUNTIME_DIR", namedRuntime);
    QCOMPARE(places.last(),
        QFile::encodeName(QDir::cleanPath(QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"))))
            + "/kelvra-runtime-" + QByteArray::number(::geteuid()) + '/' + own);

    // Where a server of the name answers, the starts meet; elsewhere the
    // first place is theirs.
    const QByteArray name
        = "meet-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    InstanceFolder::choose(name);
    QCOMPARE(InstanceFolder::path(), inTemp);
    QVERIFY(QDir().mkpath(QFile::decodeName(runtime)));
    QString problem;
    const Descriptor folder(InstanceFolder::openOwnerFolder(runtime, problem));
    QVERIFY2(folder.isValid(), qPrintable(problem));
    const Descriptor server(listeningSocket(folder.get(), runtime, name));
    QVERIFY(server.isValid());
    InstanceFolder::choose(name);
    QCOMPARE(InstanceFolder::path(), runtime);
    QCOMPARE(InstanceFolder::listener(name), InstanceFolder::Listener::Own);
    ::unlinkat(folder.get(), name.constData(), 0);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(RefusalVariable)) {
        const QString problem = triedUnderTheFilter();
        if (problem.isEmpty())
            return 0;
        qWarning("%s", qPrintable(problem));
        return 1;
    }
    TestProfile profile;
    profile.apply();
    QCoreApplication app(argc, argv);
    InstanceFolderTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_instancefolder.moc"
