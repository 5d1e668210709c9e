#include "app/commandlineoption.h"

#include "app/application.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>

namespace Kv {

CommandLineOption::CommandLineOption(const QStringList &arguments)
{
    parseActions(arguments);
}

QString CommandLineOption::authorLine()
{
    return QStringLiteral("Kelvra %1, written by the Kelvra developers").arg(Application::currentVersion);
}

QStringList CommandLineOption::arguments(int argc, char **argv)
{
    QTextCodec *const codec = QTextCodec::codecForLocale();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        // A byte-order mark is kept: dropped, the name would be another's.
        QTextCodec::ConverterState state(
            QTextCodec::ConvertInvalidToNull | QTextCodec::IgnoreHeader);
        QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
        // A sequence cut short at the end is held back rather than replaced;
        // and whatever else does not give the same bytes back is marked too.
        if (!text.contains(QChar::Null) && codec->fromUnicode(text) != bytes)
            text.append(QChar::Null);
        arguments.append(text);
    }
    return arguments;
}

namespace {

// The options in the order the help lists them.
void declareOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Kelvra, a fast web browser built with Qt"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ { QStringLiteral("a"), QStringLiteral("authors") },
        QStringLiteral("Display author information.") });
    parser.addOption({ { QStringLiteral("i"), QStringLiteral("private-browsing") },
        QStringLiteral("Starts private browsing.") });
    parser.addOption({ { QStringLiteral("r"), QStringLiteral("no-remote") },
        QStringLiteral("Starts new browser instance.") });
    parser.addOption(
        { { QStringLiteral("t"), QStringLiteral("new-tab") }, QStringLiteral("Opens new tab.") });
    parser.addOption({ { QStringLiteral("w"), QStringLiteral("new-window") },
        QStringLiteral("Opens new window") });
    parser.addOption({ { QStringLiteral("p"), QStringLiteral("profile") },
        QStringLiteral("Starts with specified profile."), QStringLiteral("profileName") });
    parser.addOption({ { QStringLiteral("c"), QStringLiteral("current-tab") },
        QStringLiteral("Opens URL in current tab"), QStringLiteral("URL") });
    parser.addOption({ { QStringLiteral("u"), QStringLiteral("open-window") },
        QStringLiteral("Opens URL in new window."), QStringLiteral("URL") });
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("URLs to open"), QStringLiteral("[URL...]"));
}

} // namespace

bool CommandLineOption::isPrivateStart(const QStringList &arguments)
{
    QCommandLineParser parser;
    declareOptions(parser);
    parser.parse(arguments);
    return !parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("authors"))
        && parser.isSet(QStringLiteral("private-browsing"));
}

QString CommandLineOption::profileName(const QStringList &arguments)
{
    QCommandLineParser parser;
    declareOptions(parser);
    parser.parse(arguments);
    return parser.value(QStringLiteral("profile"));
}

void CommandLineOption::parseActions(const QStringList &arguments)
{
    QCommandLineParser parser;
    declareOptions(parser);
    const QString authorsOption = QStringLiteral("authors");
    const QString privateBrowsingOption = QStringLiteral("private-browsing");
    const QString noRemoteOption = QStringLiteral("no-remote");
    const QString newTabOption = QStringLiteral("new-tab");
    const QString newWindowOption = QStringLiteral("new-window");
    const QString profileOption = QStringLiteral("profile");
    const QString currentTabOption = QStringLiteral("current-tab");
    const QString openWindowOption = QStringLiteral("open-window");

    // Unknown options and missing values are ignored on purpose.
    parser.parse(arguments);

    if (parser.isSet(QStringLiteral("help")))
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
    // A value option given without its value counts as not given. An
    // address keeps the replacement character for bytes that are no text,
    // as the toolkit's own reading of the arguments gives them.
    const auto addressText
        = [](QString text) { return text.replace(QChar::Null, QChar::ReplacementCharacter); };
    const auto addValue = [&](const QString &option, int action) {
        const QString value
            = option == profileOption ? parser.value(option) : addressText(parser.value(option));
        if (parser.isSet(option) && !value.isEmpty())
            m_actions.append({action, value});
    };
    addValue(profileOption, Application::StartWithProfile);
    addValue(currentTabOption, Application::OpenUrlInCurrentTab);
    addValue(openWindowOption, Application::OpenUrlInNewWindow);

    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        QString url = addressText(positional.last());
        const QFileInfo info(url);
        if (!url.isEmpty() && info.exists())
            url = info.absoluteFilePath();
        if (!url.isEmpty() && !url.startsWith(QLatin1Char('-')))
            m_actions.append({Application::OpenUrl, url});
    }
}

} // namespace Kv
