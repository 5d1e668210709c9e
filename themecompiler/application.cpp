/*
 * Turns the command line into one package operation and reports how it went. The constructor hands
 * the arguments to run(), which checks their number, calls m_package and, on failure, passes its
 * error text to fail(). Message boxes are modal, so construction finishes only after the user has
 * closed them; the exit code is final by then.
 */
#include "application.h"

#include <QMessageBox>
#include <QTextStream>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The base constructor takes argc by reference and removes the options Qt handles itself, so
    // this counts what is left. run() reads argument 1 unchecked and depends on this test.
    if (argc < 2)
        return;
    run(arguments());
}

Application::~Application() = default;

void Application::run(const QStringList &arguments)
{
    const QString &command = arguments.at(1);

    if (command == QLatin1String("compile")) {
        // Arguments are counted before any is read: a short command line gets
        // the usage text instead of a read past its end.
        if (arguments.size() < 3) {
            printUsage();
            m_exitCode = 1;
            return;
        }
        if (arguments.at(2) != QLatin1String("theme")) {
            fail(tr("%1 is not a valid Kelvra format").arg(arguments.at(2)));
            return;
        }
        // The program name counts too: program, compile, theme, folder and name make 5.
        if (arguments.size() < 5) {
            printUsage();
            m_exitCode = 1;
            return;
        }
        if (m_package.compile(arguments.at(3), arguments.at(4) + QLatin1String(".kvthm"))) {
            showBox(QMessageBox::Information, tr("Success"), tr("Theme compiled with success"));
        } else {
            fail(tr("Failed to compile theme: ") + m_package.errorText());
        }
    } else if (command == QLatin1String("decompile")) {
        if (arguments.size() < 4) {
            printUsage();
            m_exitCode = 1;
            return;
        }
        if (!m_package.decompile(arguments.at(2), arguments.at(3))) {
            // Success is silent unless exactly one extra argument follows the folder; that text is
            // then shown as the message.
            fail(tr("Failed to decompile: ") + m_package.errorText());
        } else if (arguments.size() == 5) {
            showBox(QMessageBox::Information, tr("Success"), arguments.at(4));
        }
    } else if (command == QLatin1String("-h") || command == QLatin1String("--help")) {
        // Asking for help is no failure, so the exit code stays 0, unlike the usage text printed
        // for missing arguments.
        printUsage();
    } else {
        fail(tr("The action you want to do is unknown..."));
    }
}

void Application::fail(const QString &text)
{
    m_exitCode = 1;
    showBox(QMessageBox::Critical, tr("Error"), text);
}

void Application::showBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // The same words go to the terminal, where a run from a script or
    // without anyone at the screen can read them.
    QTextStream err(stderr);
    err.setCodec("UTF-8");
    err << title << ": " << text << '\n';
    // Flushed before the box opens, because the box blocks until someone closes it.
    err.flush();

    if (icon == QMessageBox::Critical)
        QMessageBox::critical(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    else
        QMessageBox::information(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void Application::printUsage()
{
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const QStringList lines = {
        tr("Their is two ways to use this command:"),
        QString(),
        tr("$ kelvra-compiler compile theme (path to the theme folder) (name of the theme)"),
        QLatin1String(" -> ")
            + tr("This will compile your theme in a basic \".kvtm\" file. The output is in the "
                 "theme folder directory."),
        QString(),
        tr("$ kelvra-compiler decompile (path to the theme file) (path where the theme must be "
           "decompiled)"),
        QLatin1String(" -> ") + tr("This will decompile your theme in the directory you choose."),
        QString(),
    };
    for (const QString &line : lines) {
        out << line << '\n';
        out.flush();
    }
}
