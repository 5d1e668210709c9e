#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QVector>

namespace Kv {

// Turns the program's arguments into an ordered list of action pairs
// (Kv::Application::CommandLineAction codes with their texts). Parsing happens
// in the constructor; the help option prints the help and ends the process.
class KELVRA_CORE_EXPORT CommandLineOption
{
public:
    struct ActionPair
    {
        int action = 0;
        QString text;
    };

    explicit CommandLineOption(const QStringList &arguments);

    QVector<ActionPair> actions() const { return m_actions; }

    static QString authorLine();
    // The browser's arguments among those the process got (the program's
    // path first), read before any application object exists: the
    // arguments as the toolkit leaves them once its application object is
    // made, without the options it takes for itself and their values (those
    // of every application object and, on the X11 platform, those of the
    // window system, in each form the toolkit accepts), so that options
    // such as "-session ID" or "-platform NAME" are never taken for the
    // browser's short options run together. The platform is the one the
    // arguments or QT_QPA_PLATFORM name, else the toolkit's default.
    //
    // Each argument left is decoded from the system's encoding, the one
    // file names are written in. Every byte that is no text in that
    // encoding becomes a NUL, which no argument can hold: a profile name
    // with such bytes is then no folder name, instead of passing for the
    // name whose characters replace them. The launcher, the choice of the
    // instance's role and the application all read the arguments through
    // here, from the arguments as the process got them.
    static QStringList arguments(int argc, char **argv);
    // Whether these arguments (the program's path first) start private
    // browsing. Needs no application object: the instance role is chosen
    // before there is one.
    static bool isPrivateStart(const QStringList &arguments);
    // Whether these arguments ask only for a text to be printed (the help,
    // the authors): such a start neither serves nor opens anything.
    static bool isPrintingStart(const QStringList &arguments);
    // The profile these arguments name (empty when none), read as the
    // actions read it. Needs no application object either.
    static QString profileName(const QStringList &arguments);

private:
    void parseActions(const QStringList &arguments);

    QVector<ActionPair> m_actions;
};

} // namespace Kv
