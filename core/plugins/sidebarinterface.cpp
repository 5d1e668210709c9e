#include "plugins/sidebarinterface.h"

namespace Kv {

SideBarInterface::SideBarInterface(QObject *parent)
    : QObject(parent)
{
}

// Defined here so that the class's virtual table and type information live in
// the core library, where plugins find them.
SideBarInterface::~SideBarInterface() = default;

} // namespace Kv
