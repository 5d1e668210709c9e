// The application's own address-bar commands and private windows.
#include "app/application.h"

#include "addressbar/addressbar.h"
#include "app/profilemanager.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"
#include "web/loadrequest.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include <QAction>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QWebEngineSettings>

namespace Kv {

namespace {

// Turns an address-bar word into a page to open or a font change, and starts private windows as
// separate processes. A word reaches the plugins first; the application's own words then either
// fill in an address, which the end of the function opens in a new tab, or do their work and
// return early. Private windows take another path: nothing opens in this process, and the address
// and profile travel as command-line arguments.
const char siteUrl[] = "https://kelvra.org/";
const char sourceUrl[] = "https://code.kelvra.org/trennick/kelvra";

// One page of ours and fifteen light-hearted corners of the web.
const char *const eastereggUrls[] = {
    "https://kelvra.org/hello",
    "https://pointerpointer.com/",
    "https://theuselessweb.com/",
    "https://www.staggeringbeauty.com/",
    "https://www.koalastothemax.com/",
    "https://zoomquilt.org/",
    "https://hackertyper.net/",
    "https://eelslap.com/",
    "https://www.windows93.net/",
    "https://paint.toys/",
    "https://weirdorconfusing.com/",
    "https://corndog.io/",
    "https://checkboxrace.com/",
    "https://cat-bounce.com/",
    "https://longdogechallenge.com/",
    "https://puginarug.com/",
};
// The count is repeated as a plain 16 where the page is picked, and bounded(16) yields 0 to 15.
// Adding or removing an entry stops the build here until both numbers are changed together.
static_assert(
    sizeof(eastereggUrls) / sizeof(eastereggUrls[0]) == 16, "the easter egg picks one of 16 pages");

} // namespace

// The local address doubles as the result: a word that sets it goes on to the tab code at the end,
// while an unknown word leaves it empty and is ignored without a message.
void Application::processCommand(const QString &command, const QStringList &arguments)
{
    // A plugin that returns true ends the command here, so plugins can take over even the words
    // below. The pointer is null until the plugins are created.
    if (m_plugins && m_plugins->processCommand(command, arguments))
        return;

    QUrl url;
    if (command == QLatin1String("site")) {
        url = QUrl(QString::fromLatin1(siteUrl), QUrl::TolerantMode);
    } else if (command == QLatin1String("github")) {
        url = QUrl(QString::fromLatin1(sourceUrl), QUrl::TolerantMode);
    } else if (command == QLatin1String("easteregg")) {
        url = QUrl(QString::fromLatin1(eastereggUrls[QRandomGenerator::global()->bounded(16)]),
            QUrl::TolerantMode);
    } else if (command == QLatin1String("witcher")) {
        const QString failed = QApplication::translate("QApplication", "Failed");
        // Exactly one argument is accepted: "enable" passes, while no argument or "enable now" is
        // refused before any font or setting is touched.
        if (arguments.size() != 1) {
            QMessageBox::critical(getWindow(), failed,
                QApplication::translate("QApplication", "This command need one argument!"));
            return;
        }
        const QString argument = arguments.first();
        // The comparison is case-sensitive, so "Enable" is refused too. Past this check, anything
        // that is not "enable" must be "disable".
        if (argument != QLatin1String("enable") && argument != QLatin1String("disable")) {
            QMessageBox::critical(getWindow(), failed,
                QApplication::translate("QApplication", "The argument is unknow"));
            return;
        }
        const bool enable = argument == QLatin1String("enable");
        const QFont font = enable ? resourceFont() : m_normalFont;
        QApplication::setFont(font);

        QWebEngineSettings *web = QWebEngineSettings::defaultSettings();
        const QString decorative = QStringLiteral("Z003");
        // Both directions write all six families, so repeating the command gives the same result.
        // Disabling sets the fixed DejaVu families named here.
        web->setFontFamily(
            QWebEngineSettings::StandardFont, enable ? decorative : QStringLiteral("DejaVu Serif"));
        web->setFontFamily(
            QWebEngineSettings::CursiveFont, enable ? decorative : QStringLiteral("DejaVu Sans"));
        web->setFontFamily(
            QWebEngineSettings::FantasyFont, enable ? decorative : QStringLiteral("DejaVu Sans"));
        web->setFontFamily(QWebEngineSettings::FixedFont,
            enable ? decorative : QStringLiteral("DejaVu Sans Mono"));
        web->setFontFamily(
            QWebEngineSettings::SansSerifFont, enable ? decorative : QStringLiteral("DejaVu Sans"));
        web->setFontFamily(
            QWebEngineSettings::SerifFont, enable ? decorative : QStringLiteral("DejaVu Serif"));

        // Address bars and the strips of normal tabs draw their own text;
        // pages follow the web fonts above.
        const QList<BrowserWindow *> windows = m_windows;
        for (BrowserWindow *window : windows) {
            TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
            // A window without a splitter fails the condition at once and is skipped.
            for (int space = 0; grid && space < grid->count(); ++space) {
                TabWidget *tabWidget = grid->tabWidget(space);
                for (int i = 0; i < tabWidget->count(); ++i) {
                    if (WebTab *tab = tabWidget->webTab(i))
                        tab->addressBar()->setFont(font);
                    tabWidget->tabBar()->mainTabBar()->setFont(font);
                }
            }
        }

        // Reached only after a valid argument, so a refused command leaves the stored choice as it
        // was.
        Settings settings;
        settings.setValue(QStringLiteral("Settings/useRedoviroFont"), enable);
        return;
    }
    if (url.isEmpty())
        return;

    // Without a window that has a tab widget, the address is dropped; no window is created for it.
    BrowserWindow *window = getWindow();
    if (!window || !window->tabWidget())
        return;
    // A new selected tab at the end of the strip. When the current tab hosts
    // no web page, the tab space opens it itself.
    const NewTabTypeFlags flags = SelectTab | KeepEmptyUrl | AppendAtEnd;
    // The combined flags are 1 + 4 + 8 = 13, which no single enumerator names, hence the cast
    // through int for loadInNewTab().
    if (WebTab *tab = window->tabWidget()->webTab(-1); tab && tab->webView())
        tab->webView()->loadInNewTab(LoadRequest(url), NewTabType(int(flags)));
    else
        window->tabWidget()->addView(LoadRequest(url), flags);
}

// Serves direct calls and menu actions alike. When an action triggered the slot, its data replaces
// the parameter, and an action without data gives an empty address, so the new process gets none.
void Application::startPrivateBrowsing(const QUrl &startUrl)
{
    QUrl url = startUrl;
    if (auto *action = qobject_cast<QAction *>(sender()))
        url = action->data().toUrl();

    // The private window runs on this process's profile, which need not be
    // the start profile: the person chose that profile's proxy for what they
    // browse here. The address goes after "--", so that no address text is
    // ever read as an option of the new process.
    QStringList arguments { QStringLiteral("--private-browsing") };
    const QString profile = ProfileManager::currentProfile();
    if (!profile.isEmpty())
        arguments << QStringLiteral("--profile=") + profile;
    // With profile "work" and an address, the new process receives four arguments:
    // --private-browsing, --profile=work, -- and the address. Full encoding turns a space into %20
    // and leaves only ASCII.
    if (!url.isEmpty())
        arguments << QStringLiteral("--") << QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));

    const QString program = QCoreApplication::applicationFilePath();
    // The detached process outlives this one. Success means only that it was started; what it does
    // afterwards is not reported here.
    if (!QProcess::startDetached(program, arguments)) {
        QMessageBox box(QMessageBox::Warning, QApplication::translate("QApplication", "Failed"),
            QApplication::translate("QApplication",
                "Cannot start new browser process for private browsing! ") + program,
            QMessageBox::Ok);
        // The text ends with the program's path, which must be shown literally even if it contains
        // characters that look like markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

} // namespace Kv
