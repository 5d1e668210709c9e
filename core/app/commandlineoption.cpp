#include "app/commandlineoption.h"

#include "app/application.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextCodec>
#include <QtGui/qtguiglobal.h>

#include <initializer_list>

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

namespace {

// How an option of the toolkit takes its value.
enum class ToolkitValue {
    // None: the option is a word of its own.
    None,
    // The next word; where no word follows, the option is not taken at all.
    OnlyWithNext,
    // The next word; where no word follows, the option alone.
    NextIfAny,
};

struct ToolkitOption
{
    // As the toolkit compares it: with one dash.
    const char *name;
    ToolkitValue value;
};

// How many words from an option the toolkit takes: 0 when the word is none
// of `options`. `next` is the word after it, null at the end. The toolkit
// reads "--name" as "-name".
int wordsTaken(const QByteArray &word, const QByteArray *next,
    std::initializer_list<ToolkitOption> options, std::initializer_list<const char *> joined = {})
{
    if (!word.startsWith('-'))
        return 0;
    const QByteArray name = word.startsWith("--") ? word.mid(1) : word;
    for (const ToolkitOption &option : options) {
        if (name != option.name)
            continue;
        switch (option.value) {
        case ToolkitValue::None:
            return 1;
        case ToolkitValue::OnlyWithNext:
            return next ? 2 : 0;
        case ToolkitValue::NextIfAny:
            return next ? 2 : 1;
        }
    }
    // "-name=value".
    for (const char *prefix : joined) {
        if (name.startsWith(prefix))
            return 1;
    }
    return 0;
}

// One of the toolkit's passes over the arguments: it takes out the options
// it knows, from the first argument after the program's path to the last,
// and leaves the rest in their order for the passes after it. `taken`
// gives how many words an argument and the ones after it make (0: none of
// this pass's).
template<typename Taken> QByteArrayList takenOut(const QByteArrayList &arguments, Taken taken)
{
    QByteArrayList left = arguments.mid(0, 1);
    for (int i = 1; i < arguments.size(); ++i) {
        const QByteArray *next = i + 1 < arguments.size() ? &arguments.at(i + 1) : nullptr;
        const int words = taken(arguments.at(i), next);
        if (words == 0)
            left.append(arguments.at(i));
        else
            i += words - 1;
    }
    return left;
}

// `commandLine` (the program's path first) as the toolkit leaves it once
// the application object is made.
QByteArrayList withoutToolkitOptions(const QByteArrayList &commandLine)
{
    // The passes in the order the toolkit makes them as the application
    // object is made: the platform's choice, the window system's (once the
    // platform is chosen), then those of the core, the graphical and the
    // widget application. The order counts where an option stands as
    // another's value: "-display -reverse" is a display named "-reverse".
    using V = ToolkitValue;

    // The platform named so far: the last "-platform" before, else the
    // variable, else the toolkit's default. A list of platforms is tried in
    // its order; a name may carry parameters after a colon.
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
#ifdef QT_QPA_DEFAULT_PLATFORM_NAME
    if (platform.isEmpty())
        platform = QT_QPA_DEFAULT_PLATFORM_NAME;
#endif
    QByteArrayList left
        = takenOut(commandLine, [&](const QByteArray &word, const QByteArray *next) {
              const int words = wordsTaken(word, next,
                  { { "-platformpluginpath", V::NextIfAny }, { "-platform", V::NextIfAny },
                      { "-platformtheme", V::NextIfAny }, { "-qwindowgeometry", V::NextIfAny },
                      { "-qwindowtitle", V::NextIfAny }, { "-qwindowicon", V::NextIfAny } });
              if (words == 2 && (word == "-platform" || word == "--platform"))
                  platform = *next;
              if (words != 0)
                  return words;
              // The X11 names of the same, while the platform named so far is X11.
              if (!platform.startsWith("xcb"))
                  return 0;
              return wordsTaken(word, next,
                  { { "-geometry", V::NextIfAny }, { "-title", V::NextIfAny },
                      { "-icon", V::NextIfAny } });
          });

    // The X11 platform's own, when it is the one started: the first of a
    // list (the toolkit goes on to the next only when the first one's
    // plugin is missing, which is not looked for here).
    if (platform.split(';').first().split(':').first() == "xcb") {
        left = takenOut(left, [](const QByteArray &word, const QByteArray *next) {
            return wordsTaken(word, next,
                { { "-display", V::OnlyWithNext }, { "-name", V::OnlyWithNext },
                    { "-visual", V::OnlyWithNext }, { "-nograb", V::None },
                    { "-dograb", V::None } });
        });
    }

    left = takenOut(left, [](const QByteArray &word, const QByteArray *next) {
        return wordsTaken(
            word, next, { { "-qmljsdebugger", V::OnlyWithNext } }, { "-qmljsdebugger=" });
    });
    left = takenOut(left, [](const QByteArray &word, const QByteArray *next) {
        return wordsTaken(word, next,
            { { "-plugin", V::NextIfAny }, { "-reverse", V::None }, { "-testability", V::None },
                { "-session", V::OnlyWithNext }, { "-style", V::OnlyWithNext } },
            { "-style=" });
    });
    return takenOut(left, [](const QByteArray &word, const QByteArray *next) {
        return wordsTaken(word, next,
            { { "-stylesheet", V::OnlyWithNext }, { "-widgetcount", V::None },
                { "-qdevel", V::None }, { "-qdebug", V::None } },
            { "-stylesheet=" });
    });
}

} // namespace

QStringList CommandLineOption::arguments(int argc, char **argv)
{
    QByteArrayList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine.append(QByteArray(argv[i]));
    QTextCodec *const codec = QTextCodec::codecForLocale();
    QStringList arguments;
    for (const QByteArray &bytes : withoutToolkitOptions(commandLine)) {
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

bool CommandLineOption::isPrintingStart(const QStringList &arguments)
{
    QCommandLineParser parser;
    declareOptions(parser);
    parser.parse(arguments);
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("authors"));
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
