#pragma once

#include "kelvracore_export.h"

#include "web/madefile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWebEngineDownloadItem;

namespace Kv {

class EllipseLabel;

// One row of the downloads window. It chooses the target file of one web
// engine download, follows its progress with a bar and a text of size, rate
// and time left, and offers Stop while it runs and Open once it completed.
// A download that ends without its file (stopped, cancelled, interrupted,
// failed) ends the row too: its bar stops and says so, Stop goes, and the
// row can be taken out of the list.
// A row made without an engine download stands for a finished download
// restored from the settings; the window sets it up with restoreCompleted().
//
// The engine download belongs to the engine; the row only follows it.
class KELVRA_CORE_EXPORT DownloadWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadWidget(QWebEngineDownloadItem *download, QWidget *parent = nullptr);
    ~DownloadWidget() override;

    // Chooses the target file and makes it; `ask` forces the file dialog.
    // False when the user declined the dialog, which cancels the download,
    // or when the file cannot be made, which fails it.
    bool getFileName(bool ask);

    // The row's file, URL and widgets as they were saved for a completed
    // download; such a row never changes state again.
    void restoreCompleted(const QUrl &url, const QString &location);

    QUrl url() const { return m_url; }
    QFileInfo fileInfo() const { return m_fileInfo; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QString infoText() const;

    // True once the Open button is shown: after a completion and on restored rows.
    bool downloading() const;
    // True only for a download the engine completed and for restored rows: a
    // row that was stopped, cancelled or interrupted never counts, so it is
    // never saved or shown as completed.
    bool downloadedSuccessfully() const;
    // True when the row no longer runs: it completed, the user stopped it,
    // or its download ended otherwise (cancelled, interrupted, failed).
    // Only such rows may be taken out of the list.
    bool isFinished() const;
    // True while the Stop button can be pressed.
    bool isStopEnabled() const;

    // "N bytes", "N kB" or "N MB", the number rounded down.
    static QString dataString(qint64 size);

    void updateInfoLabel();

Q_SIGNALS:
    // The row completed or the user stopped it.
    void statusChanged();
    // The download ended without its file: cancelled, interrupted or failed.
    // The row stays in the list, saying why.
    void ended();

private Q_SLOTS:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void engineStateChanged();
    void finished();
    void stop();
    void open();

private:
    void setupUI();
    // The Save dialog, offering `offered`, until the person chooses a name
    // that can be used as it is, or declines (an empty path).
    QString askForFile(const QString &offered);
    void completed();
    // Ends the row as failed, saying why; the download is cancelled.
    void fail(const QString &why);
    // The row no longer runs: its bar stops and shows `barText`, Stop goes.
    void end(const QString &barText);
    // Removes the file the row made, unless its download completed.
    void discardFile();

    QUrl m_url;
    QFileInfo m_fileInfo;
    qint64 m_bytesReceived = 0;
    // The size the engine reported; 0 or less while it is not known.
    qint64 m_bytesTotal = 0;
    QElapsedTimer m_downloadTimer;
    QPointer<QWebEngineDownloadItem> m_download;
    bool m_completed = false;
    bool m_restored = false;
    // The target file, when the row made it itself (it was not there
    // before): it is removed again should the download end without
    // completing, as long as the name still leads to it.
    MadeFile m_madeFile;
    bool m_ended = false;
    // The info text of a row that ended without its file (cancelled, failed,
    // interrupted); progress reported later does not replace it.
    QString m_endText;

    QHBoxLayout *m_layout = nullptr;
    QVBoxLayout *m_textLayout = nullptr;
    QVBoxLayout *m_buttonLayout = nullptr;
    EllipseLabel *m_fileName = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_iconLabel = nullptr;
    EllipseLabel *m_infoLabel = nullptr;
    QSpacerItem *m_topSpacer = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QSpacerItem *m_bottomSpacer = nullptr;
};

} // namespace Kv
