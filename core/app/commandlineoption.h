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

    CommandLineOption();
    explicit CommandLineOption(const QStringList &arguments);

    QVector<ActionPair> actions() const { return m_actions; }

    static QString authorLine();
    // Whether these arguments (the program's path first) start private
    // browsing. Needs no application object: the instance role is chosen
    // before there is one.
    static bool isPrivateStart(const QStringList &arguments);
    // The profile these arguments name (empty when none), read as the
    // actions read it. Needs no application object either.
    static QString profileName(const QStringList &arguments);

private:
    void parseActions(const QStringList &arguments);

    QVector<ActionPair> m_actions;
};

} // namespace Kv
