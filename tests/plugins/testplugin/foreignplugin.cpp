// A Qt plugin that declares an interface other than the browser's. Its load
// leaves a mark, so a test can tell whether any of its code ever ran.
#include <QFile>
#include <QObject>
#include <QtPlugin>

namespace {

void markLoaded()
{
    const QByteArray marker = qgetenv("KV_TEST_PLUGIN_MARKER");
    if (marker.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(marker));
    if (file.open(QIODevice::Append))
        file.write("foreign plugin loaded\n");
}

struct LoadMark
{
    LoadMark() { markLoaded(); }
};
const LoadMark loadMark;

} // namespace

class ForeignPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.OtherInterface")
};

#include "foreignplugin.moc"
