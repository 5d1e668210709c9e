#include "web/downloadwidget.h"

#include "addressbar/ellipselabel.h"
#include "app/settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>

#include <climits>
#include <cmath>

namespace Kv {

namespace {

Q_LOGGING_CATEGORY(lcDownload, "kelvra.web.download")

// Targets of rows that are still running. Two downloads of the same name that
// start before either file exists must not get the same target.
QSet<QString> &reservedPaths()
{
    static QSet<QString> paths;
    return paths;
}

bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink() || reservedPaths().contains(path);
}

// The path itself when it is free, else the first free "name(n).ext".
QString uniqueTarget(const QString &path)
{
    if (!isTaken(path))
        return path;
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    for (int n = 1;; ++n) {
        QString name = fileName;
        const QString number = QStringLiteral("(%1)").arg(n);
        if (dot == -1)
            name.append(number);
        else
            name.insert(dot, number);
        const QString candidate = info.absolutePath() + QLatin1Char('/') + name;
        if (!isTaken(candidate))
            return candidate;
    }
}

// The file name a server suggested, reduced to one plain name: only what
// follows the last folder separator counts (either kind, whatever the
// system's), so that a download never lands outside its folder, and control
// characters and line breaks become "_", so that the name reads as one line
// in the list, the dialog and a file manager.
QString safeFileName(const QString &suggested)
{
    const int separator
        = qMax(suggested.lastIndexOf(QLatin1Char('/')), suggested.lastIndexOf(QLatin1Char('\\')));
    QString name = suggested.mid(separator + 1);
    for (QChar &c : name) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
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
    releaseTarget();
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
    const QString suggested = QDir(folder).absoluteFilePath(safeFileName(serverName));

    QString file;
    if (ask || alwaysAsk) {
        QPointer<DownloadWidget> self(this);
        file = QFileDialog::getSaveFileName(this, tr("Save File"), suggested);
        if (!self)
            return false;
        if (file.isEmpty()) {
            if (m_download)
                m_download->cancel();
            m_fileName->setText(tr("Download canceled: %1").arg(QFileInfo(suggested).fileName()));
            return false;
        }
    } else {
        // Never put a download over a file that is there already.
        file = uniqueTarget(suggested);
    }

    releaseTarget();
    m_fileInfo = QFileInfo(file);
    m_reservedPath = m_fileInfo.absoluteFilePath();
    reservedPaths().insert(m_reservedPath);

    if (m_download && m_download->state() == QWebEngineDownloadItem::DownloadRequested) {
        m_download->setDownloadDirectory(m_fileInfo.absolutePath());
        m_download->setDownloadFileName(m_fileInfo.fileName());
    }

    m_fileName->setText(m_fileInfo.fileName());
    return true;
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

void DownloadWidget::finished()
{
    if (!m_download)
        return;
    releaseTarget();

    switch (m_download->state()) {
    case QWebEngineDownloadItem::DownloadInterrupted:
        m_infoLabel->setText(tr("Download interrupted"));
        m_openButton->setEnabled(false);
        return;
    case QWebEngineDownloadItem::DownloadCancelled:
        m_infoLabel->setText(tr("Download cancelled"));
        m_openButton->setEnabled(false);
        return;
    case QWebEngineDownloadItem::DownloadCompleted:
        break;
    default:
        return;
    }

    m_completed = true;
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
    if (downloadedSuccessfully()) {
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

void DownloadWidget::releaseTarget()
{
    if (!m_reservedPath.isEmpty())
        reservedPaths().remove(m_reservedPath);
    m_reservedPath.clear();
}

} // namespace Kv
