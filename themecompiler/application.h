#pragma once

#include "themepackage.h"

#include <QApplication>
#include <QMessageBox>

// The theme compiler's application object. Its constructor runs the whole
// command given on the command line and reports the outcome in message boxes
// (and on the error output); the tool never enters an event loop of its own.
//
//   compile theme <folder> <name>          packs <folder> into <name>.kvthm
//   decompile <package> <folder> [message] unpacks a package
//   -h, --help                             prints the usage text
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    // 0 when the command succeeded (or none was given), 1 when it failed, was
    // unknown or lacked arguments, so scripts and the browser can tell.
    int exitCode() const { return m_exitCode; }

private:
    void run(const QStringList &arguments);
    void printUsage();
    void fail(const QString &text);
    // Shows a message box, its title and text also written to the error output.
    void showBox(QMessageBox::Icon icon, const QString &title, const QString &text);

    ThemePackage m_package;
    int m_exitCode = 0;
};
