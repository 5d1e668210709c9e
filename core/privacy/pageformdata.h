#pragma once

#include <QByteArray>
#include <QString>

namespace Kv {

// One login form as the page's capture script reported it on submission.
struct PageFormData
{
    QString username;
    QString password;
    // The form's inputs as URL-encoded name=value pairs joined by "&".
    QByteArray postData;
};

} // namespace Kv
