/*
 * Shows and stores the general browser options, and manages profiles and the saved home session.
 * The constructor builds the widgets, loads the stored values into them and connects the signals
 * last, so loading does not set off the slots. Most choices stay in the widgets until save()
 * writes them, while the session and profile buttons act immediately. Several radio choices are
 * not stored as such: the home and new-tab modes are worked out again from the stored addresses,
 * so loadSettings() and save() must be changed together.
 */
#include "preferences/generalpage.h"

#include "app/application.h"
#include "app/datapaths.h"
#include "app/profilemanager.h"
#include "app/settings.h"
#include "window/browserwindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Kv {

namespace {

// Shown in the disabled address fields, ready for the user who switches to
// a custom address.
const char searchHomePage[] = "https://search.kelvra.org/";

// Stands for the "blank page" choice in the settings: save() writes this address and
// loadSettings() compares against it to select the radio button again.
const QUrl blankUrl(QStringLiteral("about:blank"));

} // namespace

GeneralPage::GeneralPage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUI();
    // Must run before the connections below. Selecting "Open saved session" from the stored value
    // would otherwise reach startupActionChanged(), which can save the session and show a message
    // box while the page is still being built.
    loadSettings();

    connect(m_homeBlank, &QRadioButton::toggled, this, &GeneralPage::homePageActionChanged);
    connect(m_newTabCustom, &QRadioButton::toggled, this, &GeneralPage::newTabActionChanged);
    connect(m_startSaved, &QRadioButton::toggled, this, &GeneralPage::startupActionChanged);
    connect(m_saveSession, &QPushButton::clicked, this, &GeneralPage::saveCurrentSession);
    connect(m_createProfile, &QPushButton::clicked, this, &GeneralPage::createProfile);
    connect(m_deleteProfile, &QPushButton::clicked, this, &GeneralPage::deleteProfile);
    // The overload is named because in Qt 5 this signal exists with an int and with a string
    // argument, and the plain member pointer would be ambiguous.
    connect(m_startProfiles, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &GeneralPage::startProfileIndexChanged);
}

// Radio buttons with the same parent exclude each other. Each set is therefore created with its
// own group box as parent; giving them all the page as parent would merge the home, new-tab and
// session choices into one.
void GeneralPage::setupUI()
{
    auto *layout = new QVBoxLayout(this);

    // A short label: the widest line of any page sets the width of all of
    // them, and a long one would scroll every page sideways.
    m_softwareRendering = new QCheckBox(tr("Use software OpenGL"), this);
    m_softwareRendering->setToolTip(
        tr("Only when pages are drawn wrongly: it is slower than the graphics card."));
    layout->addWidget(m_softwareRendering);

    auto *homeBox = new QGroupBox(tr("Home page"), this);
    auto *homeLayout = new QVBoxLayout(homeBox);
    m_homeBlank = new QRadioButton(tr("Open blank page"), homeBox);
    m_homeCustom = new QRadioButton(tr("Open custom url"), homeBox);
    m_homeCustom->setChecked(true);
    m_homeUrl = new QLineEdit(homeBox);
    m_homeUrl->setPlaceholderText(tr("Home page url"));
    homeLayout->addWidget(m_homeBlank);
    homeLayout->addWidget(m_homeCustom);
    homeLayout->addWidget(m_homeUrl);
    layout->addWidget(homeBox);

    auto *newTabBox = new QGroupBox(tr("New tab"), this);
    auto *newTabLayout = new QVBoxLayout(newTabBox);
    m_newTabBlank = new QRadioButton(tr("Open blank page"), newTabBox);
    m_newTabHome = new QRadioButton(tr("Open home page"), newTabBox);
    m_newTabHome->setChecked(true);
    m_newTabCustom = new QRadioButton(tr("Open custom url"), newTabBox);
    m_newTabUrl = new QLineEdit(newTabBox);
    m_newTabUrl->setPlaceholderText(tr("New tab url"));
    newTabLayout->addWidget(m_newTabBlank);
    newTabLayout->addWidget(m_newTabHome);
    newTabLayout->addWidget(m_newTabCustom);
    newTabLayout->addWidget(m_newTabUrl);
    layout->addWidget(newTabBox);

    auto *startBox = new QGroupBox(tr("New Session"), this);
    auto *startLayout = new QVBoxLayout(startBox);
    m_startBlank = new QRadioButton(tr("Open blank page"), startBox);
    m_startHome = new QRadioButton(tr("Open home page"), startBox);
    m_startHome->setChecked(true);
    m_startRestore = new QRadioButton(tr("Restore session"), startBox);
    m_startSaved = new QRadioButton(tr("Open saved session"), startBox);
    m_saveSession = new QPushButton(tr("Save current session"), startBox);
    // The casts give the braced list a single element type, which the loop needs to deduce it from
    // buttons of different classes.
    for (QWidget *w : { static_cast<QWidget *>(m_startBlank), static_cast<QWidget *>(m_startHome),
             static_cast<QWidget *>(m_startRestore), static_cast<QWidget *>(m_startSaved),
             static_cast<QWidget *>(m_saveSession) }) {
        startLayout->addWidget(w);
    }
    layout->addWidget(startBox);

    auto *profilesBox = new QGroupBox(tr("Profiles"), this);
    auto *profilesLayout = new QGridLayout(profilesBox);
    m_activeProfile = new QLabel(profilesBox);
    // loadSettings() puts bold tags around the profile name, so the format is fixed here instead
    // of being detected from the text.
    m_activeProfile->setTextFormat(Qt::RichText);
    m_startProfiles = new QComboBox(profilesBox);
    auto *profileRow = new QFrame(profilesBox);
    auto *profileRowLayout = new QHBoxLayout(profileRow);
    profileRowLayout->setContentsMargins(0, 0, 0, 0);
    m_profileNote = new QLabel(profileRow);
    m_profileNote->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_createProfile = new QPushButton(tr("Create New"), profileRow);
    m_createProfile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_deleteProfile = new QPushButton(tr("Delete"), profileRow);
    m_deleteProfile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stays off until startProfileIndexChanged() has compared the selected profile with the active
    // one.
    m_deleteProfile->setEnabled(false);
    profileRowLayout->addWidget(m_profileNote);
    profileRowLayout->addWidget(m_createProfile);
    profileRowLayout->addWidget(m_deleteProfile);
    profilesLayout->addWidget(new QLabel(tr("Active profile:"), profilesBox), 0, 0);
    profilesLayout->addWidget(m_activeProfile, 0, 1);
    profilesLayout->addWidget(new QLabel(tr("Startup profile:"), profilesBox), 1, 0);
    profilesLayout->addWidget(m_startProfiles, 1, 1);
    profilesLayout->addWidget(profileRow, 2, 0, 1, 2);
    layout->addWidget(profilesBox);

    auto *languageBox = new QGroupBox(tr("Language"), this);
    auto *languageLayout = new QVBoxLayout(languageBox);
    m_languages = new QComboBox(languageBox);
    languageLayout->addWidget(new QLabel(tr("Available translations:"), languageBox));
    languageLayout->addWidget(m_languages);
    languageLayout->addWidget(
        new QLabel(tr("In order to change language, you must restart your browser."), languageBox));
    layout->addWidget(languageBox);

    m_lazyLoading = new QCheckBox(tr("Don't load tabs until selected"), this);
    layout->addWidget(m_lazyLoading);
}

// Fills the widgets from the settings. No signal is connected to a slot of this page yet, so every
// dependent enabled state is set explicitly here.
void GeneralPage::loadSettings()
{
    Settings settings;
    m_softwareRendering->setChecked(
        settings.value(QStringLiteral("useSoftwareOpenGL"), false).toBool());

    settings.beginGroup(QStringLiteral("Web-Settings"));
    // The home page is read before the new-tab address because the new-tab mode is found by
    // comparing the two.
    const QUrl home
        = settings.value(QStringLiteral("homePage"), BrowserWindow::startPageUrl()).toUrl();
    if (home == blankUrl) {
        m_homeBlank->setChecked(true);
        m_homeUrl->setText(QString::fromLatin1(searchHomePage));
        m_homeUrl->setEnabled(false);
    } else {
        m_homeCustom->setChecked(true);
        m_homeUrl->setText(home.toString());
        m_homeUrl->setEnabled(true);
    }

    const QUrl newTab
        = settings.value(QStringLiteral("urlOnNewTab"), BrowserWindow::startPageUrl()).toUrl();
    // The blank test comes before the comparison with the home page. If the home page is blank and
    // new tabs were set to open it, save() stored about:blank for both, and the page comes back
    // with "Open blank page" selected for new tabs.
    if (newTab == blankUrl) {
        m_newTabBlank->setChecked(true);
        m_newTabUrl->setText(QString::fromLatin1(searchHomePage));
        m_newTabUrl->setEnabled(false);
    } else if (newTab == home) {
        // No separate key records this mode; equal addresses mean "Open home page". A custom
        // new-tab address that matches the home page is therefore shown as this choice the next
        // time.
        m_newTabHome->setChecked(true);
        m_newTabUrl->setText(home.toString());
        m_newTabUrl->setEnabled(false);
    } else {
        m_newTabCustom->setChecked(true);
        m_newTabUrl->setText(newTab.toString());
        m_newTabUrl->setEnabled(true);
    }

    m_lazyLoading->setChecked(
        settings.value(QStringLiteral("LoadTabsOnActivation"), true).toBool());
    settings.endGroup();

    // Read after endGroup() because the key carries its own group; inside the Web-Settings group
    // it would be looked up under that prefix.
    const int afterLaunch
        = settings.value(QStringLiteral("Settings/afterLaunch"), Application::OpenHomePage).toInt();
    switch (afterLaunch) {
    case Application::OpenBlankPage:
        m_startBlank->setChecked(true);
        break;
    case Application::RestoreLastSession:
        m_startRestore->setChecked(true);
        break;
    case Application::OpenSavedSession:
        m_startSaved->setChecked(true);
        break;
    // Takes OpenHomePage as well as any stored number that matches none of the cases above.
    default:
        m_startHome->setChecked(true);
        break;
    }
    m_saveSession->setEnabled(afterLaunch == Application::OpenSavedSession);

    // The label shows rich text, so the name is escaped; a character such as an ampersand would
    // otherwise be read as markup.
    m_activeProfile->setText(QStringLiteral("<b>")
        + ProfileManager::currentProfile().toHtmlEscaped() + QStringLiteral("</b>"));
    // The start profile is added first, which makes it the current entry of the empty list, and
    // the loop then skips it so that it does not appear twice. An OK that leaves the list alone
    // thus stores the same start profile again.
    const QString startProfile = ProfileManager::startingProfile();
    m_startProfiles->addItem(startProfile);
    const QStringList profiles = ProfileManager::availableProfiles();
    for (const QString &profile : profiles) {
        if (profile != startProfile)
            m_startProfiles->addItem(profile);
    }
    // Adding the first item has already changed the index, but without a connected slot, so the
    // delete button and the note are brought up to date here.
    startProfileIndexChanged(m_startProfiles->currentIndex());

    const Application *app = Application::instance();
    const QString current = app ? app->currentLanguage() : QStringLiteral("en_US");
    // The running translation goes to the top unless it is English, which has a fixed entry of its
    // own just below. An empty code adds nothing here.
    if (!current.isEmpty() && current != QLatin1String("en_US"))
        m_languages->addItem(createLanguageItem(current), current);
    // English is offered without looking for a translation file. The second argument is the code
    // that save() reads back through currentData(); the first is only display text.
    m_languages->addItem(QStringLiteral("English (en_US)"), QStringLiteral("en_US"));
    const QDir locale(DataPaths::currentProfilePath() + QStringLiteral("/locale"));
    const QStringList files = locale.entryList({ QStringLiteral("*.qm") }, QDir::Files, QDir::Name);
    for (QString name : files) {
        // Files with this prefix hold the translations of Qt itself by its usual naming, not a
        // language the user could pick for the browser.
        if (name.startsWith(QLatin1String("qt_")))
            continue;
        // The bare file name is the language code: "fr_FR.qm" becomes "fr_FR". The running
        // language is then skipped because it was added above.
        name.remove(QLatin1String(".qm"));
        if (name == current)
            continue;
        m_languages->addItem(createLanguageItem(name), name);
    }
    // The running translation comes first; but while a language chosen
    // before waits for the restart, that one is shown, or an OK that leaves
    // the list alone would write the running one back over it.
    const int next = app ? m_languages->findData(app->nextStartLanguage()) : -1;
    // findData() gives -1 for a code that is not in the list, for instance when its file is gone;
    // the first entry then stays selected.
    if (next >= 0)
        m_languages->setCurrentIndex(next);
}

QString GeneralPage::createLanguageItem(const QString &code)
{
    const QLocale locale(code);
    // QLocale falls back to the C locale for a code it does not know. The raw code is shown then,
    // so that the entry can still be told apart from the others.
    if (locale.language() == QLocale::C)
        return code;
    // All three values are passed in one arg() call, so a percent sign inside one of them cannot
    // be taken for a later placeholder.
    return QStringLiteral("%1, %2 (%3)")
        .arg(QLocale::languageToString(locale.language()),
            QLocale::countryToString(locale.country()), code);
}

// Writes the whole page, changed or not. Keys are given with their full path here, while
// loadSettings() reads some of them through a group; both spell the same keys.
void GeneralPage::save()
{
    Settings settings;
    settings.setValue(QStringLiteral("useSoftwareOpenGL"), m_softwareRendering->isChecked());

    // The saved session is the starting value and the three other buttons override it, so it is
    // what remains when none of them is checked.
    int afterLaunch = Application::OpenSavedSession;
    if (m_startBlank->isChecked())
        afterLaunch = Application::OpenBlankPage;
    else if (m_startHome->isChecked())
        afterLaunch = Application::OpenHomePage;
    else if (m_startRestore->isChecked())
        afterLaunch = Application::RestoreLastSession;
    settings.setValue(QStringLiteral("Settings/afterLaunch"), afterLaunch);

    // With the blank option the text in the address field is ignored. That field may hold only the
    // suggested address that loadSettings() put there.
    const QUrl home = m_homeBlank->isChecked() ? blankUrl : QUrl(m_homeUrl->text());
    settings.setValue(QStringLiteral("Web-Settings/homePage"), home);

    QUrl newTab;
    if (m_newTabBlank->isChecked())
        newTab = blankUrl;
    else if (m_newTabHome->isChecked())
        newTab = home;
    else
        newTab = QUrl(m_newTabUrl->text());
    settings.setValue(QStringLiteral("Web-Settings/urlOnNewTab"), newTab);
    settings.setValue(
        QStringLiteral("Web-Settings/LoadTabsOnActivation"), m_lazyLoading->isChecked());

    ProfileManager::setStartingProfile(m_startProfiles->currentText());

    const QString language = m_languages->currentData().toString();
    const Application *app = Application::instance();
    // The comparison is with the running translation, not with the stored one, so the notice
    // appears on each save while a different language waits for the restart. The choice is stored
    // below either way.
    if (app && language != app->currentLanguage()) {
        QMessageBox::warning(this, tr("Warning"),
            tr("Some changes need Kelvra restart to have effects"), QMessageBox::Ok);
    }
    settings.setValue(QStringLiteral("Language/language"), language);
}

// Receives the state of the "blank page" button, so the sense is inverted. The group has only two
// buttons: when blank goes off, the custom address is the one selected.
void GeneralPage::homePageActionChanged(bool enabled)
{
    m_homeUrl->setEnabled(!enabled);
}

// Receives the state of the custom button itself, so the value is used directly. Both other
// choices, blank and home page, leave the field disabled.
void GeneralPage::newTabActionChanged(bool enabled)
{
    m_newTabUrl->setEnabled(enabled);
}

// Runs when "Open saved session" is switched on or off. If no session file exists in the profile
// folder yet, the current session is saved right away, so that a start has something to open. An
// existing file is left as it is and is replaced only through the button.
void GeneralPage::startupActionChanged(bool isOpenSaved)
{
    m_saveSession->setEnabled(isOpenSaved);
    if (isOpenSaved
        && !QFile::exists(DataPaths::currentProfilePath() + QStringLiteral("/home-session.dat"))) {
        saveCurrentSession();
    }
}

void GeneralPage::saveCurrentSession()
{
    Application *app = Application::instance();
    if (app && !app->saveSession(true)) {
        QMessageBox::critical(
            this, tr("Error"), tr("The session could not be saved."), QMessageBox::Ok);
        // Leaves before the confirmation, so a failed save shows the error alone.
        return;
    }
    QMessageBox::information(
        this, tr("Saved"), tr("Your session will be restored at startup"), QMessageBox::Ok);
}

void GeneralPage::createProfile()
{
    // The input dialog runs its own event loop and the page deletes itself on close, so it may no
    // longer exist afterwards. The guard is checked before any member is used.
    QPointer<GeneralPage> self(this);
    QString name = QInputDialog::getText(
        this, tr("New Profile"), tr("Enter the new profile's name:"), QLineEdit::Normal);
    if (!self)
        return;
    // The name becomes a folder name, so characters that are not allowed in one are taken out. A
    // slash turns into a dash and the others are dropped: "work/home?" becomes "work-home".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    for (const QChar c : QStringLiteral("\\:*?\"<>|"))
        name.remove(c);
    // Covers a cancelled dialog as well as a name made up entirely of dropped characters.
    if (name.isEmpty())
        return;

    // Zero means the profile was created and -1 that the name is taken; every other value is
    // reported as a failure to create the folder.
    const int result = ProfileManager::createProfile(name);
    if (result == 0) {
        m_startProfiles->addItem(name);
        // Selecting the new entry runs startProfileIndexChanged(), and it also makes the new
        // profile the startup choice once save() is called.
        m_startProfiles->setCurrentIndex(m_startProfiles->count() - 1);
    } else if (result == -1) {
        QMessageBox::critical(
            this, tr("Error"), tr("This profile already exists!"), QMessageBox::Ok);
    } else {
        QMessageBox::critical(
            this, tr("Error"), tr("Cannot create profile directory!"), QMessageBox::Ok);
    }
}

void GeneralPage::deleteProfile()
{
    const QString name = m_startProfiles->currentText();
    // The profile in use holds this very settings file and database.
    if (name.isEmpty() || name == ProfileManager::currentProfile())
        return;

    // The page may be closed while the question is open, so the guard is tested before the answer
    // is acted on.
    QPointer<GeneralPage> self(this);
    const QMessageBox::StandardButton answer = QMessageBox::warning(this, tr("Confirmation"),
        tr("Are you sure you want to permanently delete \"%1\" profile? This action cannot be "
           "undone!")
            .arg(name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (!self || answer != QMessageBox::Yes)
        return;

    // Only a plain folder name inside the profiles folder is ever removed.
    if (!ProfileManager::removeProfile(name)) {
        QMessageBox::critical(
            this, tr("Error"), tr("Cannot delete profile \"%1\"!").arg(name), QMessageBox::Ok);
        return;
    }
    // The entry goes only after the removal succeeded; after a failure the profile stays in the
    // list and can be tried again.
    m_startProfiles->removeItem(m_startProfiles->currentIndex());
}

// Compares names, not positions: the first entry is the start profile, which need not be the
// active one. Runs on each change of selection and once from loadSettings().
void GeneralPage::startProfileIndexChanged(int index)
{
    if (m_startProfiles->itemText(index) == ProfileManager::currentProfile()) {
        m_deleteProfile->setEnabled(false);
        m_profileNote->setText(tr("Note: You cannot delete active profile."));
    } else {
        m_deleteProfile->setEnabled(true);
        m_profileNote->setText(QString());
    }
}

} // namespace Kv
