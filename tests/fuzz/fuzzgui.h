#pragma once

// For the fuzz targets whose readers need the GUI (page and bookmark icons).

#include "fuzzsupport.h"

#include <QGuiApplication>

namespace KvFuzz {

// setUp() with an off-screen application object (a QApplication for readers
// that build widgets), never destroyed: at exit the toolkit's own clean-up
// would run after the objects it works on are gone.
template <typename App = QGuiApplication>
inline void setUpGui(int *argc, char ***argv)
{
    setUp();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new App(*argc, *argv);
}

} // namespace KvFuzz
