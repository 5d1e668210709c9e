#include "app/commandlineoption.h"

#include "app/application.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace Kv {

CommandLineOption::CommandLineOption()
{
    parseActions(QCoreApplication::arguments());
}

CommandLineOption::CommandLineOption(const QStringList &arguments)
{
    parseActions(arguments);
}

QString CommandLineOption::authorLine()
{
    return QStringLiteral("Kelvra %1, written by the Kelvra developers").arg(Application::currentVersion);
}

void CommandLineOption::parseActions(const QStringList &arguments)
{
    const QCommandLineOption authorsOption({QStringLiteral("a"), QStringLiteral("authors")},
                                           QStringLiteral("Display author information."));
    const QCommandLineOption privateBrowsingOption({QStringLiteral("i"), QStringLiteral("private-browsing")},
                                                   QStringLiteral("Starts private browsing."));
    const QCommandLineOption noRemoteOption({QStringLiteral("r"), QStringLiteral("no-remote")},
                                            QStringLiteral("Starts new browser instance."));
    const QCommandLineOption newTabOption({QStringLiteral("t"), QStringLiteral("new-tab")},
                                          QStringLiteral("Opens new tab."));
    const QCommandLineOption newWindowOption({QStringLiteral("w"), QStringLiteral("new-window")},
                                             QStringLiteral("Opens new window"));
    const QCommandLineOption profileOption({QStringLiteral("p"), QStringLiteral("profile")},
                                           QStringLiteral("Starts with specified profile."),
                                           QStringLiteral("profileName"));
    const QCommandLineOption currentTabOption({QStringLiteral("c"), QStringLiteral("current-tab")},
                                              QStringLiteral("Opens URL in current tab"), QStringLiteral("URL"));
    const QCommandLineOption openWindowOption({QStringLiteral("u"), QStringLiteral("open-window")},
                                              QStringLiteral("Opens URL in new window."), QStringLiteral("URL"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvra, a fast web browser built with Qt"));
    const QCommandLineOption helpOption = parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(authorsOption);
    parser.addOption(privateBrowsingOption);
    parser.addOption(noRemoteOption);
    parser.addOption(newTabOption);
    parser.addOption(newWindowOption);
    parser.addOption(profileOption);
    parser.addOption(currentTabOption);
    parser.addOption(openWindowOption);
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("URLs to open"), QStringLiteral("[URL...]"));

    // Unknown options and missing values are ignored on purpose.
    parser.parse(arguments);

    if (parser.isSet(helpOption))
        parser.showHelp(0);

    if (parser.isSet(authorsOption)) {
        std::fputs(qPrintable(authorLine() + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        m_actions.append({Application::ShowAuthors, QString()});
        return;
    }

    if (parser.isSet(privateBrowsingOption))
        m_actions.append({Application::StartPrivateBrowsing, QString()});
    if (parser.isSet(noRemoteOption))
        m_actions.append({Application::StartNewInstance, QString()});
    if (parser.isSet(newTabOption))
        m_actions.append({Application::NewTab, QString()});
    if (parser.isSet(newWindowOption))
        m_actions.append({Application::NewWindowAction, QString()});
    // A value option given without its value counts as not given.
    const auto addValue = [&](const QCommandLineOption &option, int action) {
        const QString value = parser.value(option);
        if (parser.isSet(option) && !value.isEmpty())
            m_actions.append({action, value});
    };
    addValue(profileOption, Application::StartWithProfile);
    addValue(currentTabOption, Application::OpenUrlInCurrentTab);
    addValue(openWindowOption, Application::OpenUrlInNewWindow);

    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        QString url = positional.last();
        const QFileInfo info(url);
        if (!url.isEmpty() && info.exists())
            url = info.absoluteFilePath();
        if (!url.isEmpty() && !url.startsWith(QLatin1Char('-')))
            m_actions.append({Application::OpenUrl, url});
    }
}

} // namespace Kv
