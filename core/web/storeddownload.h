#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVector>

namespace Kv {

// One finished download as the download list keeps it between runs: the
// rows "download_<n>_url", "download_<n>_location" and "download_<n>_done"
// of the list's settings group, numbered from 0 without gaps.
struct StoredDownload
{
    QUrl url;
    QString location;

    // The rows of the group the settings object has open, in order, up to
    // the first number without an address. Rows of downloads that did not
    // finish, or that lack an address or a file, are left out. Works on the
    // profile's settings wrapper and on a plain QSettings alike, so that the
    // reader can be driven on its own.
    template<typename SettingsObject>
    static QVector<StoredDownload> read(const SettingsObject &settings)
    {
        QVector<StoredDownload> rows;
        for (int i = 0;; ++i) {
            const QString prefix = QStringLiteral("download_%1_").arg(i);
            if (!settings.contains(prefix + QLatin1String("url")))
                break;
            StoredDownload row;
            row.url = settings.value(prefix + QLatin1String("url")).toUrl();
            row.location = settings.value(prefix + QLatin1String("location")).toString();
            const bool done = settings.value(prefix + QLatin1String("done"), true).toBool();
            if (!done || row.url.isEmpty() || row.location.isEmpty())
                continue;
            rows.append(row);
        }
        return rows;
    }
};

} // namespace Kv
