#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "downloadtestutils.h"
#include "web/downloadwidget.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

// The person's file-mode mask, under which the browser starts: what it
// saves for the person and every program it starts follow it, while its own
// folders stay its owner's alone.
class UserMaskTest : public QObject
{
    Q_OBJECT

public:
    static constexpr mode_t personsMask = 022;

private Q_SLOTS:
    void initTestCase();
    void downloadFollowsTheMask();
    void startedProgramGetsTheMask_data();
    void startedProgramGetsTheMask();

private:
    // What the stand-in for the desktop's opener was given: its mask and
    // the address, one start a line.
    QStringList desktopOpened() const;
    Kv::DownloadWidget *finishedDownload();

    HttpServer m_server;
    QTemporaryDir m_dir;
};

static mode_t modeOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

void UserMaskTest::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    m_server.setRoute("/paper",
        attachment(
            "paper.pdf", "application/pdf", QByteArray("%PDF-1.4 not really\n").repeated(50)));
    m_server.setRoute("/mail",
        "<html><body style='margin:0'><a href='mailto:someone@example.test' "
        "style='display:block;width:100%;height:500px'>write</a></body></html>");

    // The desktop's opener is a stand-in that notes the mask it was started
    // with and what it was given.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s %s\\n' \"$(umask)\" \"$1\" >> '"
        + QFile::encodeName(m_dir.filePath(QStringLiteral("opened.txt"))) + "'\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));

    // The person's download folder, made as the person would have it.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)));
    // Downloads go into the download folder without a question.
    Kv::Settings().setValue(QStringLiteral("Download-Settings/alwaysAsk"), false);
}

QStringList UserMaskTest::desktopOpened() const
{
    QFile file(m_dir.filePath(QStringLiteral("opened.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Kv::DownloadWidget *UserMaskTest::finishedDownload()
{
    Kv::DownloadWidget *row = downloadThroughApplication(m_server.url(QStringLiteral("/paper")));
    if (!row || !waitFor([row] { return row->downloadedSuccessfully(); }, 20000))
        return nullptr;
    return row;
}

void UserMaskTest::downloadFollowsTheMask()
{
    Kv::DownloadWidget *row = finishedDownload();
    QVERIFY(row);
    const QString file = row->fileInfo().absoluteFilePath();
    QCOMPARE(QFileInfo(file).absolutePath(),
        QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).absolutePath());
    QCOMPARE(QString::number(modeOf(file), 8), QString::number(0666 & ~personsMask, 8));

    // The browser's own folders stay closed all the same (the test made the
    // profiles beforehand; the cache folder is the browser's).
    QCOMPARE(QString::number(modeOf(Kv::DataPaths::path(Kv::DataPaths::Cache)), 8),
        QStringLiteral("700"));
}

void UserMaskTest::startedProgramGetsTheMask_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("mail link clicked in a page") << QStringLiteral("mailto:someone@example.test");
    QTest::newRow("finished download opened") << QStringLiteral("file:");
}

void UserMaskTest::startedProgramGetsTheMask()
{
    QFETCH(QString, road);
    QFile::remove(m_dir.filePath(QStringLiteral("opened.txt")));
    QUrl url(road);

    if (road.startsWith(QLatin1String("mailto:"))) {
        Kv::WebTab tab;
        tab.resize(800, 600);
        tab.show();
        Kv::WebView *view = tab.webView();
        QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/mail"))));
        QVERIFY(waitFor([view] { return view->inputWidget() != view; }));
        QWidget *input = view->inputWidget();
        QTest::mouseMove(input, QPoint(100, 100));
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QVERIFY(waitFor([this] { return !desktopOpened().isEmpty(); }, 20000));
    } else {
        Kv::DownloadWidget *row = finishedDownload();
        QVERIFY(row);
        QPushButton *open = nullptr;
        for (QPushButton *button : row->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Open"))
                open = button;
        }
        QVERIFY(open && open->isEnabled());
        open->click();
        QVERIFY(waitFor([this] { return !desktopOpened().isEmpty(); }, 20000));
        url = QUrl::fromLocalFile(row->fileInfo().absoluteFilePath());
    }

    const QStringList opened = desktopOpened();
    QCOMPARE(opened.size(), 1);
    const QString mask = opened.first().section(QLatin1Char(' '), 0, 0);
    QCOMPARE(mask, QStringLiteral("%1").arg(personsMask, 4, 8, QLatin1Char('0')));
    QCOMPARE(QUrl(opened.first().section(QLatin1Char(' '), 1)), url);
}

// The person's mask is in place before the browser starts, as it is when
// the person starts it.
int main(int argc, char **argv)
{
    ::umask(UserMaskTest::personsMask);
    TestProfile profile;
    profile.apply();
    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<UserMaskTest>(
        argc, argv, TestApplication::MapHostsToLoopback | TestApplication::CloseWindowsAtEnd);
}

#include "tst_usermask.moc"
