#include "utils/iconprovider.h"

#include "app/application.h"
#include "app/autosaver.h"
#include "app/sqldatabase.h"
#include "history/history.h"
#include "web/webview.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

Q_LOGGING_CATEGORY(lcIconProvider, "kelvra.iconprovider")

namespace Kv {

namespace {

QBasicMutex s_instanceMutex;
IconProvider *s_instance = nullptr;
bool s_destroyed = false;

// The store goes with the application object, not in the static clean-up
// after it, where neither its timer nor the database can be used any more.
void destroyInstance()
{
    IconProvider *provider = nullptr;
    {
        QMutexLocker locker(&s_instanceMutex);
        provider = s_instance;
        s_instance = nullptr;
        s_destroyed = true;
    }
    delete provider;
}

// Pages whose icons are not worth keeping: the browser's own pages, local
// files and source views.
bool isExcludedScheme(const QString &scheme)
{
    return scheme == QLatin1String("kelvra") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("file") || scheme == QLatin1String("view-source");
}

// An icon tells which sites were visited: it is kept only while visits are.
bool recordingAllowed()
{
    Application *app = Application::instance();
    if (!app)
        return true;
    if (app->privateBrowsing())
        return false;
    History *history = app->history();
    history->loadSettings();
    return history->isSaving();
}

// Text that a GLOB pattern matches literally.
QString escapeGlob(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')
            || c == QLatin1Char(']')) {
            escaped += QLatin1Char('[');
            escaped += c;
            escaped += QLatin1Char(']');
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QImage renderedImage(const QIcon &icon)
{
    return icon.pixmap(16, 16, QIcon::Normal, QIcon::Off).toImage();
}

// The generic page icon without QPixmap, which only the GUI thread may use:
// lookups also come from the completion jobs.
QImage genericImage()
{
    static const QImage image = [] {
        QImage file(QStringLiteral(":icons/other/webpage.png"));
        if (file.isNull())
            return QImage();
        return file.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }();
    return image;
}

QImage missResult(bool allowNull)
{
    return allowNull ? QImage() : genericImage();
}

QImage imageFromRow(const QSqlQuery &query)
{
    return QImage::fromData(query.value(0).toByteArray());
}

} // namespace

IconProvider::IconProvider()
    : m_autoSaver(new AutoSaver(this))
{
    // The deferred save runs on the GUI thread, whichever thread asked first.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (thread() != app->thread())
            moveToThread(app->thread());
        // Icons still pending when the program quits are written, not lost.
        connect(app, &QCoreApplication::aboutToQuit, m_autoSaver, &AutoSaver::saveIfNeccessary);
    }
    genericImage();
}

IconProvider::~IconProvider() = default;

IconProvider *IconProvider::instance()
{
    QMutexLocker locker(&s_instanceMutex);
    if (!s_instance && !s_destroyed) {
        s_instance = new IconProvider;
        qAddPostRoutine(destroyInstance);
    }
    return s_instance;
}

void IconProvider::saveIcon(WebView *view)
{
    if (!view)
        return;
    saveIcon(view->url(), view->icon(true));
}

void IconProvider::saveIcon(const QUrl &url, const QIcon &icon)
{
    if (icon.isNull() || url.isEmpty() || isExcludedScheme(url.scheme()))
        return;
    // What becomes of each icon a page shows can be followed in the log
    // (QT_LOGGING_RULES="kelvra.iconprovider.debug=true"); the page's
    // address stays out of it.
    if (!recordingAllowed()) {
        qCDebug(lcIconProvider) << "Site icon shown, not kept: private browsing";
        return;
    }

    {
        QMutexLocker locker(&m_bufferMutex);
        for (int i = 0; i < m_iconBuffer.size(); ++i) {
            if (m_iconBuffer.at(i).url == url) {
                m_iconBuffer.remove(i);
                break;
            }
        }
    }

    // Telling the auto-saver may save at once, which takes the lock itself.
    m_autoSaver->changeOccurred();

    const QImage image = renderedImage(icon);
    QMutexLocker locker(&m_bufferMutex);
    m_iconBuffer.append(BufferedIcon { url, image });
    qCDebug(lcIconProvider) << "Site icon shown, kept for the next save";
}

void IconProvider::save()
{
    const QVector<BufferedIcon> pending = bufferCopy();
    const QSqlDatabase db = SqlDatabase::instance()->database();

    for (const BufferedIcon &entry : pending) {
        const QString key = QString::fromUtf8(encodeUrl(entry.url));

        QSqlQuery select(db);
        select.prepare(QStringLiteral("SELECT id FROM icons WHERE url = ?"));
        select.addBindValue(key);
        select.exec();

        QSqlQuery write(db);
        if (select.next())
            write.prepare(QStringLiteral("UPDATE icons SET icon = ? WHERE url = ?"));
        else
            write.prepare(QStringLiteral("INSERT INTO icons (icon, url) VALUES (?,?)"));

        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        entry.image.save(&buffer, "PNG");
        write.addBindValue(png, QSql::In | QSql::Binary);
        write.addBindValue(key);
        if (!write.exec()) {
            qCWarning(lcIconProvider) << "Cannot store a site icon:" << write.lastError().text();
            SqlDatabase::reportWriteError(write.lastError());
        }
    }

    // saveIcon runs on this thread too, so nothing came in since the copy.
    QMutexLocker locker(&m_bufferMutex);
    m_iconBuffer.clear();
}

void IconProvider::clearIcons()
{
    {
        QMutexLocker locker(&m_bufferMutex);
        m_iconBuffer.clear();
    }
    QSqlQuery query(SqlDatabase::instance()->database());
    if (!query.exec(QStringLiteral("DELETE FROM icons")))
        qCWarning(lcIconProvider) << "Cannot clear the site icons:" << query.lastError().text();
}

QVector<IconProvider::BufferedIcon> IconProvider::bufferCopy() const
{
    QMutexLocker locker(&m_bufferMutex);
    return m_iconBuffer;
}

QByteArray IconProvider::encodeUrl(const QUrl &url)
{
    return url.toEncoded(QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

QIcon IconProvider::iconFromImage(const QImage &image)
{
    return QIcon(QPixmap::fromImage(image));
}

QImage IconProvider::imageForUrl(const QUrl &url, bool allowNull)
{
    const QByteArray key = encodeUrl(url);
    if (key.isEmpty())
        return missResult(allowNull);

    if (const IconProvider *provider = instance()) {
        const QVector<BufferedIcon> pending = provider->bufferCopy();
        for (const BufferedIcon &entry : pending) {
            if (encodeUrl(entry.url) == key)
                return entry.image;
        }
    }

    const QSqlDatabase db = SqlDatabase::instance()->database();
    const QString text = QString::fromUtf8(key);
    QSqlQuery exact(db);
    exact.prepare(QStringLiteral("SELECT icon FROM icons WHERE url = ? LIMIT 1"));
    exact.addBindValue(text);
    if (exact.exec() && exact.next())
        return imageFromRow(exact);

    // A page below the address: the stored address continues it after a
    // path or query boundary, never in the middle of a host or a name, so
    // "bank.example" does not find what "bank.example.evil.test" left.
    const QString escaped = escapeGlob(text);
    QSqlQuery below(db);
    below.prepare(QStringLiteral("SELECT icon FROM icons WHERE url GLOB ? OR url GLOB ? LIMIT 1"));
    // A site root keeps its slash, which is a boundary already.
    if (text.endsWith(QLatin1Char('/'))) {
        below.addBindValue(QString(escaped + QLatin1Char('*')));
        below.addBindValue(QString(escaped + QLatin1Char('*')));
    } else {
        below.addBindValue(QString(escaped + QLatin1String("/*")));
        below.addBindValue(QString(escaped + QLatin1String("[?]*")));
    }
    if (below.exec() && below.next())
        return imageFromRow(below);

    return missResult(allowNull);
}

QIcon IconProvider::iconForUrl(const QUrl &url, bool allowNull)
{
    return QIcon(QPixmap::fromImage(imageForUrl(url, allowNull)));
}

QImage IconProvider::imageForDomain(const QUrl &url, bool allowNull)
{
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return missResult(allowNull);

    if (const IconProvider *provider = instance()) {
        const QVector<BufferedIcon> pending = provider->bufferCopy();
        for (const BufferedIcon &entry : pending) {
            if (entry.url.host(QUrl::FullyEncoded) == host)
                return entry.image;
        }
    }

    // The pattern only narrows the rows down; the host itself decides, so a
    // host that merely contains this one does not match.
    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT icon, url FROM icons WHERE url GLOB ?"));
    query.addBindValue(QString(QLatin1Char('*') + escapeGlob(host) + QLatin1Char('*')));
    if (query.exec()) {
        while (query.next()) {
            const QUrl stored = QUrl::fromEncoded(query.value(1).toByteArray());
            if (stored.host(QUrl::FullyEncoded) == host)
                return imageFromRow(query);
        }
    }
    return missResult(allowNull);
}

QIcon IconProvider::iconForDomain(const QUrl &url, bool allowNull)
{
    return QIcon(QPixmap::fromImage(imageForDomain(url, allowNull)));
}

} // namespace Kv
