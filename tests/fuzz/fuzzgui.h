#pragma once

// For the fuzz targets whose readers need the GUI (page and bookmark icons).

#include "fuzzsupport.h"

#include <QGuiApplication>

namespace KvFuzz {

// setUp() with an off-screen application object, never destroyed: at exit
// the toolkit's own clean-up would run after the objects it works on are gone.
inline void setUpGui(int *argc, char ***argv)
{
    setUp();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
}

} // namespace KvFuzz
