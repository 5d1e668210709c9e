#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace Kv {

class ExternalJsObject;

// The page's receiver of submitted login forms, published to page scripts
// as external.autoFill. Lives and dies with the page's external object.
class KELVRA_CORE_EXPORT AutoFillJsObject : public QObject
{
    Q_OBJECT

public:
    explicit AutoFillJsObject(ExternalJsObject *parent);

public Q_SLOTS:
    void formSubmitted(const QString &frameUrl, const QString &username, const QString &password,
        const QByteArray &data);

private:
    ExternalJsObject *m_jsObject;
};

} // namespace Kv
