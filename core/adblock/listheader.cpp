/*
 * Formats a filter list's title and address as the two lines that open its file, and parses them
 * back, rejecting a file without a usable pair.
 */
#include "adblock/listheader.h"

#include <QIODevice>

namespace Kv::ADB {

namespace {

QString headerLine(QIODevice &file)
{
    // The limit counts characters but readLine() counts bytes; at up to three UTF-8 bytes each,
    // 1024 characters fit into the 4096 read.
    QString line = QString::fromUtf8(file.readLine(ListHeader::lineLimit * 4))
                       .left(ListHeader::lineLimit);
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

} // namespace

QByteArray ListHeader::lines(const QString &title, const QString &address)
{
    return QStringLiteral("Title: %1\nUrl: %2\n").arg(title, address).toUtf8();
}

bool ListHeader::read(QIODevice &file, ListHeader *header)
{
    *header = ListHeader();
    const QString title = headerLine(file).remove(QLatin1String("Title: "));
    const QString address = headerLine(file).remove(QLatin1String("Url: "));
    const QUrl url(address, QUrl::TolerantMode);
    if (title.isEmpty() || !url.isValid() || address.isEmpty())
        return false;
    header->title = title;
    header->url = url;
    return true;
}

} // namespace Kv::ADB
