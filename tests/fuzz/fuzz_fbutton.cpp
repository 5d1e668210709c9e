// fbutton.dat: the floating button's layout, buttons and tool tips, read
// when a window starts.
#include "fuzzsupport.h"
#include "window/floatingbuttonstate.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Kv::FloatingButtonState state;
    Kv::FloatingButtonState::read(QByteArray(reinterpret_cast<const char *>(data), int(size)),
        state);
    state.toByteArray();
    return 0;
}
