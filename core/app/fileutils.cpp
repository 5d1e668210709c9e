// The file helpers of the application object, shared across the core and
// with plugins.
#include "app/application.h"

namespace Kv {

QByteArray Application::readAllFileByteContents(const QString &) { return QByteArray(); }
QString Application::readFile(const QString &) const { return QString(); }
QString Application::getFileNameFromUrl(const QUrl &) { return QString(); }
QString Application::ensureUniqueFilename(const QString &name, const QString &) { return name; }
void Application::removeDirectory(const QString &) { }

} // namespace Kv
