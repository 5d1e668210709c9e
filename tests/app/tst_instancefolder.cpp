#include "refusedunshare.h"
#include "testprofile.h"

#include "app/instancefolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <paths.h>
#include <pwd.h>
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
    void roadsInTheirOrder_data();
    void roadsInTheirOrder();
    void connectsOnlyToASocket_data();
    void connectsOnlyToASocket();
    void entryInTheWayGoes_data();
    void entryInTheWayGoes();
    void startsMeetWhereOneServes();
    void recordIsReadWithCare_data();
    void recordIsReadWithCare();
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

// The roads addressIn() said it took, as its debug messages tell them.
QStringList s_roadsTaken;
QtMessageHandler s_formerHandler = nullptr;

void noteRoad(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const int through = message.indexOf(QLatin1String(" through "));
    if (type == QtDebugMsg && through >= 0)
        s_roadsTaken << message.mid(through + 9);
    else if (s_formerHandler)
        s_formerHandler(type, context, message);
}

// The road addressIn() takes to bind a new socket at `name` in the folder,
// and to connect to it, with only the roads `allowed` names (all when
// null); empty where none serves. Says what went wrong in `problem`.
QString roadOf(int folder, const QByteArray &path, const QByteArray &name,
    const QByteArray &allowed, QString &problem)
{
    QLoggingCategory::setFilterRules(QStringLiteral("kelvra.singleapplication.debug=true"));
    s_formerHandler = qInstallMessageHandler(noteRoad);
    s_roadsTaken.clear();
    if (allowed.isNull())
        qunsetenv("KELVRA_INSTANCE_ROADS");
    else
        qputenv("KELVRA_INSTANCE_ROADS", allowed);
    const Descriptor server(newSocket());
    const int bound = InstanceFolder::addressIn(folder, path, server.get(), name, Call::Bind);
    int reached = -1;
    if (bound == 0 && ::listen(server.get(), 8) == 0) {
        const Descriptor client(newSocket());
        reached = InstanceFolder::addressIn(folder, path, client.get(), name, Call::Connect);
        if (reached == 0 && !connectionWaits(server.get()))
            problem = QStringLiteral("the connection did not reach the socket");
    }
    qunsetenv("KELVRA_INSTANCE_ROADS");
    qInstallMessageHandler(s_formerHandler);
    QLoggingCategory::setFilterRules(QStringLiteral("kelvra.singleapplication.debug=false"));
    ::unlinkat(folder, name.constData(), 0);
    if (bound != 0)
        return QString();
    if (reached != 0)
        problem = QStringLiteral("bound, but not reached: %1").arg(qt_error_string(reached));
    else if (s_roadsTaken.size() != 2 || s_roadsTaken.first() != s_roadsTaken.last())
        problem = QStringLiteral("bound and reached through %1")
                      .arg(s_roadsTaken.join(QLatin1String(" and ")));
    return s_roadsTaken.value(0);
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
    // And in the order addressIn() takes them: the descriptor's view while
    // there is one; without it, and with a path too long for an address,
    // the child's road, the thread's being refused.
    for (const auto &expected : { qMakePair(QByteArray(), QStringLiteral("the descriptor's view")),
             qMakePair(QByteArray("path,thread,child"), QStringLiteral("a child process")) }) {
        QString problem;
        const QString road = roadOf(folder.get(), path, "t", expected.first, problem);
        if (!problem.isEmpty() || road != expected.second)
            return QStringLiteral("with the roads \"%1\": %2 (%3)")
                .arg(QString::fromLatin1(expected.first),
                    road.isEmpty() ? QStringLiteral("none served") : road, problem);
    }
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

void InstanceFolderTest::roadsInTheirOrder_data()
{
    // The roads the system allows (all when null), as on systems without
    // /proc, or where unshare is refused, and the folder's path.
    QTest::addColumn<QByteArray>("allowed");
    QTest::addColumn<bool>("shortPath");
    // The road taken; none when empty.
    QTest::addColumn<QString>("road");
    const QString view = QStringLiteral("the descriptor's view");
    const QString path = QStringLiteral("the folder's path");
    const QString thread = QStringLiteral("a thread of its own");
    const QString child = QStringLiteral("a child process");
    QTest::newRow("every road") << QByteArray() << false << view;
    QTest::newRow("without /proc, a short path") << QByteArray("path,thread,child") << true << path;
    QTest::newRow("without /proc, a long path")
        << QByteArray("path,thread,child") << false << thread;
    QTest::newRow("without /proc, unshare refused, a long path")
        << QByteArray("path,child") << false << child;
    QTest::newRow("the child alone") << QByteArray("child") << true << child;
    QTest::newRow("no road") << QByteArray("") << true << QString();
}

void InstanceFolderTest::roadsInTheirOrder()
{
    QFETCH(QByteArray, allowed);
    QFETCH(bool, shortPath);
    QFETCH(QString, road);

    // addressIn() takes the first road the system allows, binds and
    // connects on the same one, and where none serves says so and binds
    // nothing.
    QTemporaryDir base(QStringLiteral(_PATH_TMP "kvf-XXXXXX"));
    QVERIFY(base.isValid());
    const QByteArray path
        = QFile::encodeName(shortPath ? base.path() : deepFolder(base.path(), 300));
    QVERIFY(QDir().mkpath(QFile::decodeName(path)));
    QString problem;
    const Descriptor folder(InstanceFolder::openOwnerFolder(path, problem));
    QVERIFY2(folder.isValid(), qPrintable(problem));
    const QByteArray before = workingFolder();
    const QString taken = roadOf(folder.get(), path, "s", allowed, problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(taken, road);
    QCOMPARE(workingFolder(), before);
    QVERIFY(!isSocketIn(folder.get(), "s"));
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

void InstanceFolderTest::recordIsReadWithCare_data()
{
    // What is at the record's name in the meeting place; the folder read
    // from it (none when empty).
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("followed");
    const QByteArray own = "/kelvra-" + QByteArray::number(quint64(::geteuid()));
    const QByteArray good = InstanceFolder::recordText("/tmp/x" + own);
    QTest::newRow("a record") << "file" << good << true;
    QTest::newRow("a record at a long path")
        << "file" << InstanceFolder::recordText("/home/me/" + QByteArray(300, 'd') + own) << true;
    QTest::newRow("nothing") << "nothing" << QByteArray() << false;
    QTest::newRow("a link to a record") << "link" << good << false;
    QTest::newRow("a record with a second name") << "hard link" << good << false;
    QTest::newRow("a record others may read") << "open to others" << good << false;
    QTest::newRow("a folder") << "folder" << QByteArray() << false;
    QTest::newRow("another user's record") << "another user's" << good << false;
    QTest::newRow("empty") << "file" << QByteArray() << false;
    QTest::newRow("cut short") << "file" << good.chopped(1) << false;
    QTest::newRow("cut in its first line") << "file" << good.left(10) << false;
    QTest::newRow("another version")
        << "file" << QByteArray("kelvra-instances 2\n/tmp/x" + own + "\n") << false;
    QTest::newRow("two folders") << "file" << good + "/tmp/y" + own + "\n" << false;
    QTest::newRow("a relative folder")
        << "file" << InstanceFolder::recordText("tmp" + own) << false;
    QTest::newRow("a folder of another name")
        << "file" << InstanceFolder::recordText("/etc") << false;
    QTest::newRow("another user's folder name")
        << "file"
        << InstanceFolder::recordText("/tmp/kelvra-" + QByteArray::number(quint64(::geteuid()) + 1))
        << false;
    QTest::newRow("a path that climbs")
        << "file" << InstanceFolder::recordText("/tmp/../etc" + own) << false;
    QTest::newRow("a null byte") << "file"
                                 << InstanceFolder::recordText(QByteArray("/tmp\0x", 6) + own)
                                 << false;
    QTest::newRow("far too long") << "file" << good + QByteArray(100000, 'x') << false;
}

void InstanceFolderTest::recordIsReadWithCare()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, text);
    QFETCH(bool, followed);

    // The record is outside data: only a plain file of this user's alone,
    // with no other name, holding a record of this version that names a
    // folder a start of this user could have chosen, is followed; anything
    // else is passed over with a warning, never followed.
    QTemporaryDir base(QStringLiteral(_PATH_TMP "kvr-XXXXXX"));
    QVERIFY(base.isValid());
    QString problem;
    const Descriptor meeting(
        InstanceFolder::openOwnerFolder(QFile::encodeName(base.path()), problem));
    QVERIFY2(meeting.isValid(), qPrintable(problem));
    const QByteArray at = QFile::encodeName(base.filePath(QStringLiteral("server.where")));
    const QByteArray elsewhere = QFile::encodeName(base.filePath(QStringLiteral("elsewhere")));
    const auto write = [&text](const QByteArray &path) {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    };
    if (entry == QLatin1String("file") || entry == QLatin1String("open to others")
        || entry == QLatin1String("another user's")) {
        QVERIFY(write(at));
    } else if (entry == QLatin1String("link")) {
        QVERIFY(write(elsewhere));
        QCOMPARE(::symlink(elsewhere.constData(), at.constData()), 0);
    } else if (entry == QLatin1String("hard link")) {
        QVERIFY(write(elsewhere));
        QCOMPARE(::link(elsewhere.constData(), at.constData()), 0);
    } else if (entry == QLatin1String("folder")) {
        QCOMPARE(::mkdir(at.constData(), 0700), 0);
    }
    if (entry == QLatin1String("open to others"))
        QCOMPARE(::chmod(at.constData(), 0644), 0);
    if (entry == QLatin1String("another user's")) {
        const passwd *other = ::getpwnam("nobody");
        if (::geteuid() != 0 || !other || other->pw_uid == ::geteuid())
            QSKIP("Needs root and the user nobody, to give an entry to another user");
        QCOMPARE(::chown(at.constData(), other->pw_uid, other->pw_gid), 0);
    }
    if (!followed && entry != QLatin1String("nothing"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is ignored")));
    const QByteArray folder = InstanceFolder::readRecord(meeting.get(), "server.where");
    QCOMPARE(folder.isEmpty(), !followed);
    if (followed)
        QCOMPARE(InstanceFolder::recordText(folder), text);

    // Written, it reads back whole, in place of whatever was there.
    if (entry != QLatin1String("another user's")) {
        const QByteArray own = "/kelvra-" + QByteArray::number(quint64(::geteuid()));
        if (entry == QLatin1String("folder"))
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("instances' folder")));
        QVERIFY(InstanceFolder::writeRecord(meeting.get(), "server.where", "/tmp/written" + own));
        QCOMPARE(InstanceFolder::readRecord(meeting.get(), "server.where"), "/tmp/written" + own);
        struct stat info = {};
        QCOMPARE(::lstat(at.constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        // What a link led to is left as it was.
        if (entry == QLatin1String("link") || entry == QLatin1String("hard link")) {
            QFile kept(QFile::decodeName(elsewhere));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), text);
        }
    }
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
