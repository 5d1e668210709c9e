// The small services of the application object for the rest of the browser
// and for plugins.
#include "app/application.h"

namespace Kv {

QIcon Application::getAppIcon(const QString &name, const QString &group, const QString &format)
{
    return QIcon::fromTheme(
        name, QIcon(QStringLiteral(":icons/") + group + QLatin1Char('/') + name + format));
}

} // namespace Kv
