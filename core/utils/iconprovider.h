#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QVector>

namespace Kv {

class AutoSaver;
class WebView;

// The store of site icons. Views hand in their icon whenever it changes; the
// store keeps new icons in memory for a moment and writes them in batches into
// the `icons` table of the browsing-data database, so that bookmarks, history
// and address-bar suggestions show them later, also after a restart.
//
// One store per process, made on first use on the GUI thread (where its
// deferred save runs). Lookups may come from any thread: they copy the
// pending icons under the store's mutex and query through the calling
// thread's own database connection.
//
// An icon is a record of a visit, so none is kept while the history is not
// recorded, and clearing the history clears the icons too.
class KELVRA_CORE_EXPORT IconProvider : public QObject
{
    Q_OBJECT

public:
    struct BufferedIcon
    {
        QUrl url;
        QImage image;
    };

    ~IconProvider() override;

    static IconProvider *instance();

    void saveIcon(WebView *view);
    // The same for an icon that did not come from a view.
    void saveIcon(const QUrl &url, const QIcon &icon);

    static QImage imageForUrl(const QUrl &url, bool allowNull = false);
    static QIcon iconForUrl(const QUrl &url, bool allowNull = false);
    static QImage imageForDomain(const QUrl &url, bool allowNull = false);
    static QIcon iconForDomain(const QUrl &url, bool allowNull = false);

    static QByteArray encodeUrl(const QUrl &url);
    QIcon iconFromImage(const QImage &image);

    // Drops the pending icons and every stored one.
    void clearIcons();

public Q_SLOTS:
    void save();

private:
    IconProvider();

    QImage lookup(const QUrl &url, bool allowNull, bool byDomain) const;
    QVector<BufferedIcon> bufferCopy() const;

    QVector<BufferedIcon> m_iconBuffer;
    AutoSaver *m_autoSaver;
    mutable QMutex m_bufferMutex;
};

} // namespace Kv
