/*
 * Defaults for a backend: activation only sets a flag, and there is no options dialog.
 */
#include "privacy/passwordbackend.h"

namespace Kv {

PasswordBackend::~PasswordBackend() = default;

void PasswordBackend::setActive(bool active)
{
    m_active = active;
}

bool PasswordBackend::hasSettings() const
{
    return false;
}

void PasswordBackend::showSettings(QWidget *parent)
{
    Q_UNUSED(parent)
}

} // namespace Kv
