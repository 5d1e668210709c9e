#include "web/downloadwidget.h"

#include "addressbar/ellipselabel.h"
#include "app/settings.h"
#include "utils/plaintext.h"
#include "web/downloadfilename.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>

#include <climits>
#include <cmath>

#include <unistd.h>

namespace Kv {

namespace {

Q_LOGGING_CATEGORY(lcDownload, "kelvra.web.download")

// The longest name a file in `folder` may have, in bytes: the file
// system's own limit (at most the common 255), less the room the engine
// needs while it runs, when it writes to the name followed by ".download".
int nameLimit(const QString &folder)
{
    long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (limit <= 0 || limit > 255)
        limit = 255;
    return int(limit) - int(sizeof(".download") - 1);
}

// Why a name had to change, for the person.
QString changesText(DownloadFileName::Changes changes, int limit)
{
    QStringList reasons;
    if (changes & DownloadFileName::FolderPart)
        reasons << DownloadWidget::tr("it holds a folder part");
    if (changes & DownloadFileName::ControlCharacter)
        reasons << DownloadWidget::tr("it holds control characters or line breaks");
    if (changes & DownloadFileName::FormatCharacter)
        reasons << DownloadWidget::tr(
            "it holds invisible characters that can change how it reads, such as "
            "direction marks");
    if (changes & DownloadFileName::DotsAndBlanks)
        reasons << DownloadWidget::tr(
            "it is empty, or begins or ends with blanks, or ends with a dot");
    if (changes & DownloadFileName::TooLong)
        reasons << DownloadWidget::tr(
            "it is longer than the %1 bytes a name may have in this folder")
                       .arg(limit);
    return reasons.join(QStringLiteral("; "));
}

// The folder downloads go to: the one chosen on the download preferences,
// else the platform's download folder, else the home folder. A chosen
// folder that is not an existing folder named by its full path (an empty
// text, a folder that is gone) gives way to the platform's with a warning,
// never to the program's current folder.
QString downloadFolder(const QVariant &chosen)
{
    const QString platform = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (chosen.isValid()) {
        const QString path = chosen.toString();
        if (QDir::isAbsolutePath(path) && QFileInfo(path).isDir())
            return QDir(path).absolutePath();
        qCWarning(lcDownload) << "The download folder" << path
                              << "is not an existing folder; downloads go to" << platform;
    }
    // A new account may have no download folder yet.
    if (!platform.isEmpty() && (QFileInfo(platform).isDir() || QDir().mkpath(platform)))
        return QDir(platform).absolutePath();
    qCWarning(lcDownload) << "The platform's download folder" << platform
                          << "cannot be made; downloads go to the home folder";
    return QDir::homePath();
}

} // namespace

DownloadWidget::DownloadWidget(QWebEngineDownloadItem *download, QWidget *parent)
    : QWidget(parent)
    , m_download(download)
{
    setupUI();
    QPalette palette = m_infoLabel->palette();
    palette.setColor(QPalette::All, QPalette::Text, Qt::darkGray);
    m_infoLabel->setPalette(palette);
    m_progressBar->setMaximum(0);

    if (download) {
        m_fileInfo = QFileInfo(
            download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName());
        m_url = download->url();
        connect(download, &QWebEngineDownloadItem::downloadProgress, this,
            &DownloadWidget::downloadProgress);
        connect(download, &QWebEngineDownloadItem::finished, this, &DownloadWidget::finished);
        connect(download, &QWebEngineDownloadItem::stateChanged, this,
            &DownloadWidget::engineStateChanged);
    }

    m_infoLabel->setText(QString());
    m_progressBar->setValue(0);

    if (download)
        getFileName(false);

    m_downloadTimer.start();
    m_openButton->setEnabled(false);
    m_openButton->hide();
    connect(m_stopButton, &QPushButton::clicked, this, &DownloadWidget::stop);
    connect(m_openButton, &QPushButton::clicked, this, &DownloadWidget::open);
}

DownloadWidget::~DownloadWidget()
{
    // A row goes once its download ended, or with the program: a download
    // still running then ends with it, and its file is not left behind.
    // What the engine reports of that end has no row to show it in.
    if (m_download)
        disconnect(m_download, nullptr, this, nullptr);
    if (m_madeFile.isHeld() && !m_completed) {
        if (m_download && !m_download->isFinished())
            m_download->cancel();
        discardFile();
    }
}

void DownloadWidget::setupUI()
{
    resize(423, 110);
    setWindowTitle(tr("Form"));

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(5, 0, 5, 0);

    m_iconLabel = new QLabel(tr("ico"), this);
    m_iconLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    // Names and texts come from servers: never let a label read them as HTML.
    m_fileName = new EllipseLabel(this);
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // A placeholder, shown as it is and not kept as the full text.
    m_fileName->QLabel::setText(tr("Filename"));

    m_progressBar = new QProgressBar(this);
    m_progressBar->setValue(0);

    m_infoLabel = new EllipseLabel(this);
    m_infoLabel->setTextFormat(Qt::PlainText);
    m_infoLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    m_textLayout = new QVBoxLayout;
    m_textLayout->addWidget(m_fileName);
    m_textLayout->addWidget(m_progressBar);
    m_textLayout->addWidget(m_infoLabel);

    m_topSpacer = new QSpacerItem(17, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_stopButton = new QPushButton(tr("Stop"), this);
    m_openButton = new QPushButton(tr("Open"), this);
    m_bottomSpacer = new QSpacerItem(17, 5, QSizePolicy::Minimum, QSizePolicy::Expanding);

    m_buttonLayout = new QVBoxLayout;
    m_buttonLayout->addItem(m_topSpacer);
    m_buttonLayout->addWidget(m_stopButton);
    m_buttonLayout->addWidget(m_openButton);
    m_buttonLayout->addItem(m_bottomSpacer);

    m_layout->addWidget(m_iconLabel);
    m_layout->addLayout(m_textLayout);
    m_layout->addLayout(m_buttonLayout);
}

bool DownloadWidget::getFileName(bool ask)
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Download-Settings"));
    // Until the person has chosen on the download preferences, every new
    // download asks for its file (the page itself shows "save to the folder"
    // while the key is absent).
    const bool alwaysAsk = settings.value(QStringLiteral("alwaysAsk"), true).toBool();

    // The folder is the download folder alone: the engine's suggested path
    // is that folder joined with the server's name, so its folder part is
    // the server's to choose (a parent folder, any absolute path).
    const QString folder = downloadFolder(settings.value(QStringLiteral("downloadDirectory")));
    settings.endGroup();

    // The name as the server gave it, before the engine joined it to a folder
    // (a name ".." would then read as the name of that folder's parent).
    QString serverName = m_download ? m_download->suggestedFileName() : QString();
    if (serverName.isEmpty())
        serverName = m_fileInfo.fileName();
    const QString name = DownloadFileName::harmless(serverName, nameLimit(folder)).name;
    QString file = QDir(folder).absoluteFilePath(name);

    // A file made for an earlier choice, not yet handed to the engine.
    if (!m_download || m_download->state() == QWebEngineDownloadItem::DownloadRequested)
        discardFile();

    const bool asked = ask || alwaysAsk;
    if (asked) {
        QPointer<DownloadWidget> self(this);
        file = askForFile(file);
        if (!self)
            return false;
        if (file.isEmpty()) {
            if (m_download)
                m_download->cancel();
            m_fileName->setText(tr("Download canceled: %1").arg(PlainText::isolated(name)));
            return false;
        }
    }

    // The file is made here, before the engine writes to it, so that a name
    // the folder refuses ends the download with the reason at once, and so
    // that no other download, of this process or another, takes the name
    // meanwhile. A file the person chose to replace in the dialog is left to
    // the engine.
    QString error;
    MadeFile::Result made = m_madeFile.make(file, &error);
    if (!asked) {
        // Never put a download over a file that is there already.
        const int limit = nameLimit(folder);
        for (int n = 1; made == MadeFile::Exists; ++n) {
            file = QDir(folder).absoluteFilePath(DownloadFileName::numbered(name, n, limit));
            made = m_madeFile.make(file, &error);
        }
    }
    m_fileInfo = QFileInfo(file);
    m_fileName->setText(m_fileInfo.fileName());
    if (made == MadeFile::Failed) {
        fail(tr("%1 cannot be made: %2")
                 .arg(PlainText::isolated(QDir::toNativeSeparators(file)), error));
        return false;
    }

    if (m_download && m_download->state() == QWebEngineDownloadItem::DownloadRequested) {
        m_download->setDownloadDirectory(m_fileInfo.absolutePath());
        m_download->setDownloadFileName(m_fileInfo.fileName());
    }
    return true;
}

QString DownloadWidget::askForFile(const QString &offered)
{
    QPointer<DownloadWidget> self(this);
    QString file = offered;
    for (;;) {
        file = QFileDialog::getSaveFileName(this, tr("Save File"), file);
        if (!self || file.isEmpty())
            return QString();

        // The dialog takes any name its own checks let through (and a
        // platform's dialog may check nothing): the person's name is held to
        // the same rule as a server's, and where it breaks it, the dialog
        // comes again with the rule's form, after a word on why.
        const QFileInfo chosen(file);
        const int limit = nameLimit(chosen.absolutePath());
        const DownloadFileName::Result checked
            = DownloadFileName::harmless(chosen.fileName(), limit);
        if (!checked.changes)
            return file;
        file = QDir(chosen.absolutePath()).absoluteFilePath(checked.name);
        QMessageBox box(QMessageBox::Warning, tr("Save File"),
            tr("The name \"%1\" cannot be used as it is: %2.\n\nThe dialog now offers \"%3\".")
                .arg(PlainText::isolated(chosen.fileName()), changesText(checked.changes, limit),
                    PlainText::isolated(checked.name)),
            QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        if (!self)
            return QString();
    }
}

void DownloadWidget::fail(const QString &why)
{
    m_endText = tr("Download failed: %1").arg(why);
    m_openButton->setEnabled(false);
    end(tr("Download failed"));
    if (m_download && !m_download->isFinished())
        m_download->cancel();
}

void DownloadWidget::end(const QString &barText)
{
    if (m_completed || m_ended)
        return;
    m_ended = true;
    m_stopButton->setEnabled(false);
    m_stopButton->hide();
    // A busy bar would go on moving: it stops empty.
    if (m_progressBar->maximum() == 0) {
        m_progressBar->setMaximum(100);
        m_progressBar->setValue(0);
    }
    m_progressBar->setTextVisible(true);
    m_progressBar->setFormat(barText);
    updateInfoLabel();
    emit ended();
}

void DownloadWidget::discardFile()
{
    if (m_completed)
        return;
    // Only the file the row made, while its name still leads to it:
    // whatever took the name meanwhile is not the row's to remove.
    const QString path = m_fileInfo.absoluteFilePath();
    if (!m_madeFile.remove())
        qCWarning(lcDownload) << "Cannot remove the file of an unfinished download" << path;
}

void DownloadWidget::restoreCompleted(const QUrl &url, const QString &location)
{
    m_restored = true;
    m_fileInfo = QFileInfo(location);
    m_fileName->setText(m_fileInfo.fileName());
    m_url = url;
    m_stopButton->hide();
    m_stopButton->setEnabled(false);
    m_openButton->show();
    m_openButton->setEnabled(true);
    m_progressBar->setMaximum(100);
    m_progressBar->setValue(100);
    m_progressBar->setTextVisible(true);
    m_progressBar->setFormat(tr("Download completed"));
}

QString DownloadWidget::infoText() const
{
    return m_infoLabel->originalText();
}

bool DownloadWidget::downloading() const
{
    return !m_openButton->isHidden();
}

bool DownloadWidget::downloadedSuccessfully() const
{
    return m_completed || m_restored;
}

bool DownloadWidget::isFinished() const
{
    return downloadedSuccessfully() || m_stopButton->isHidden();
}

bool DownloadWidget::isStopEnabled() const
{
    return m_stopButton->isEnabled();
}

void DownloadWidget::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // What an ended download still reports does not start its bar again.
    if (m_ended)
        return;
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    if (bytesTotal <= 0) {
        m_progressBar->setValue(0);
        m_progressBar->setMaximum(0);
    } else if (bytesTotal <= INT_MAX) {
        m_progressBar->setMaximum(int(bytesTotal));
        m_progressBar->setValue(int(qBound<qint64>(0, bytesReceived, bytesTotal)));
    } else {
        // The bar takes int values: sizes of 2 GiB and more go in per mille.
        m_progressBar->setMaximum(1000);
        m_progressBar->setValue(
            int(qBound<qint64>(0, bytesReceived, bytesTotal) * 1000 / bytesTotal));
    }
    updateInfoLabel();
}

void DownloadWidget::engineStateChanged()
{
    // The engine holds a download it could not finish (its file could not
    // be written, the network or the server broke off) as interrupted; it
    // never goes on by itself from there, and nothing here resumes it. The
    // row ends as failed, saying why.
    if (m_download && m_download->state() == QWebEngineDownloadItem::DownloadInterrupted) {
        fail(m_download->interruptReasonString());
        return;
    }
    updateInfoLabel();
}

void DownloadWidget::finished()
{
    if (!m_download)
        return;

    QString barText;
    switch (m_download->state()) {
    case QWebEngineDownloadItem::DownloadInterrupted:
        if (m_endText.isEmpty())
            m_endText = tr("Download interrupted: %1").arg(m_download->interruptReasonString());
        barText = tr("Download interrupted");
        break;
    case QWebEngineDownloadItem::DownloadCancelled:
        if (m_endText.isEmpty())
            m_endText = tr("Download cancelled");
        barText = tr("Download cancelled");
        break;
    case QWebEngineDownloadItem::DownloadCompleted:
        completed();
        return;
    default:
        return;
    }
    m_openButton->setEnabled(false);
    discardFile();
    // A failed row keeps what it said; one the person stopped ends here.
    end(barText);
    updateInfoLabel();
}

void DownloadWidget::completed()
{
    m_completed = true;
    // The engine put the downloaded file at the name: it is the person's now.
    m_madeFile.release();
    if (m_progressBar->maximum() == 0) {
        // No size was ever reported: stop the busy bar so the text shows.
        m_progressBar->setMaximum(100);
        m_progressBar->setValue(100);
    }
    m_progressBar->setTextVisible(true);
    m_progressBar->setFormat(tr("Download completed"));
    m_openButton->setEnabled(true);
    m_openButton->show();
    m_stopButton->setEnabled(false);
    m_stopButton->hide();
    updateInfoLabel();
    emit statusChanged();
}

void DownloadWidget::stop()
{
    setUpdatesEnabled(false);
    m_stopButton->setEnabled(false);
    m_stopButton->hide();
    setUpdatesEnabled(true);
    if (m_download) {
        m_download->cancel();
        m_openButton->setEnabled(false);
    }
    emit statusChanged();
}

void DownloadWidget::open()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_fileInfo.absoluteFilePath()));
}

void DownloadWidget::updateInfoLabel()
{
    const qint64 total = m_bytesTotal;
    const qint64 received = m_bytesReceived;
    // No whole millisecond may have passed yet: count it as one.
    const qint64 elapsed
        = qMax<qint64>(1, m_downloadTimer.isValid() ? m_downloadTimer.elapsed() : 1);
    const double rate = received * 1000.0 / elapsed;

    QString info;
    if (!m_endText.isEmpty()) {
        info = m_endText;
    } else if (m_download && m_download->state() == QWebEngineDownloadItem::DownloadInterrupted) {
        info = tr("Download interrupted: %1").arg(m_download->interruptReasonString());
    } else if (downloadedSuccessfully()) {
        info.clear();
    } else if (total > 0) {
        QString remaining;
        if (rate > 0) {
            double timeLeft = (total - received) / rate;
            QString unit = tr("seconds");
            if (timeLeft > 60) {
                timeLeft /= 60;
                unit = tr("minutes");
            }
            double number = std::floor(timeLeft);
            if (number < 1)
                number = 1;
            remaining = tr("- %4 %5 remaining").arg(number, 0, 'g', 6).arg(unit);
        }
        info = tr("%1 of %2 (%3/sec) %4")
                   .arg(dataString(received))
                   .arg(dataString(total))
                   .arg(dataString(qint64(rate)))
                   .arg(remaining)
                   .trimmed();
    } else {
        // No size is known: what came so far and how fast.
        info = tr("%1 (%2/sec)").arg(dataString(received)).arg(dataString(qint64(rate)));
    }
    m_infoLabel->setText(info);
}

QString DownloadWidget::dataString(qint64 size)
{
    QString unit;
    qint64 number = size;
    if (size < 1024) {
        unit = tr("bytes");
    } else if (size < 1024 * 1024) {
        number = size / 1024;
        unit = tr("kB");
    } else {
        number = size / (1024 * 1024);
        unit = tr("MB");
    }
    return QStringLiteral("%1 %2").arg(number).arg(unit);
}

} // namespace Kv
