#include "app/singleapplication.h"

// Placeholder until the single-instance mechanism lands: every process is a primary.
class SingleApplicationPrivate
{
};

SingleApplication::SingleApplication(int &argc, char **argv, bool, Options, int)
    : QApplication(argc, argv)
    , d_ptr(nullptr)
{
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::isPrimary() const { return true; }
bool SingleApplication::isSecondary() const { return false; }
quint32 SingleApplication::instanceId() const { return 0; }
bool SingleApplication::sendMessage(const QByteArray &, int) { return false; }
void SingleApplication::installSignalHandlers() { }
QString SingleApplication::blockServerName() const { return QString(); }
