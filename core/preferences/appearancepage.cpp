/*
 * Builds a preferences page for choosing, previewing and installing themes and for tuning how tab
 * spaces are drawn. The settings are read into the widgets, edited there, and written back by
 * save(), which reloads the theme when the choice or a colour has changed. Themes are found by
 * scanning the profile's themes folder; each list row carries its folder name, which is also the
 * key into the table of parsed records. Code that fills the list blocks its signals and then calls
 * currentChanged() itself. colorString() stands apart: it needs no page and reads the colours
 * straight from the settings.
 */
#include "preferences/appearancepage.h"

#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "preferences/preferencesdialog.h"
#include "themes/themepackageinstaller.h"
#include "utils/regexp.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Kv {

// The signals are connected after loadSettings(), so filling the widgets does not run the slots.
// That is why the labels and dependent states are set by direct calls while loading, and the theme
// details by the last call here.
AppearancePage::AppearancePage(QWidget *parent, PreferencesDialog *dialog)
    : QWidget(parent)
    , m_dialog(dialog)
{
    setupUI();
    loadSettings();

    connect(m_themesList, &QListWidget::currentItemChanged, this, &AppearancePage::currentChanged);
    connect(
        m_padding, &QSlider::valueChanged, this, &AppearancePage::tabsSpacesPaddingValueChanged);
    connect(m_blur, &QSlider::valueChanged, this, &AppearancePage::blurFilterRadiusValueChanged);
    connect(m_backgroundButton, &QPushButton::clicked, this,
        &AppearancePage::backgroundLocationClicked);
    connect(m_openGallery, &QPushButton::clicked, this, &AppearancePage::openGallery);
    connect(m_addTheme, &QPushButton::clicked, this, &AppearancePage::addTheme);
    connect(m_licenseButton, &QPushButton::clicked, this, &AppearancePage::showLicense);
    // The four buttons share one slot, which finds out from sender() which of them was clicked.
    for (QPushButton *button : { m_mainColor, m_secondColor, m_accentColor, m_textColor })
        connect(button, &QPushButton::clicked, this, &AppearancePage::getColor);
    connect(m_realToolBar, &QCheckBox::toggled, this, &AppearancePage::useRealToolBarChanged);
    // Right after the start some built-in themes may still be on their way
    // into the profile.
    if (Application *app = Application::instance()) {
        connect(app, &Application::builtInThemesInstalled, this,
            &AppearancePage::refreshThemesList);
    }

    // The row was selected before the list was connected, so the details of the first shown theme
    // have to be filled in by hand.
    currentChanged();
}

AppearancePage::~AppearancePage() = default;

// Creates the widgets with their texts, ranges and layout but no values; loadSettings() relies on
// all of them existing. They are descendants of the page, so Qt deletes them together with it.
void AppearancePage::setupUI()
{
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs);

    auto *themesTab = new QWidget(m_tabs);
    auto *themesTabLayout = new QVBoxLayout(themesTab);
    auto *themesBox = new QGroupBox(tr("Themes"), themesTab);
    auto *themesBoxLayout = new QVBoxLayout(themesBox);

    m_themesList = new QListWidget(themesBox);
    m_themesList->setIconSize(QSize(48, 48));

    auto *details = new QWidget(themesBox);
    // With a Maximum height policy the details take no more than they need, which leaves the spare
    // height of the box to the list.
    details->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *detailsLayout = new QFormLayout(details);
    detailsLayout->setContentsMargins(4, 4, 4, 4);
    detailsLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The captions keep the default text format, so their bold tags are rendered, unlike the value
    // labels, which are set to plain text. Top alignment keeps a caption beside the first line of
    // a wrapped value.
    auto caption = [details](const QString &text) {
        auto *label = new QLabel(text, details);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    };
    auto *nameRow = new QHBoxLayout();
    m_name = new QLabel(details);
    m_licenseButton = new QPushButton(tr("License"), details);
    m_licenseButton->setFlat(true);
    m_licenseButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stays hidden until currentChanged() meets a theme that has a license text.
    m_licenseButton->hide();
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_licenseButton);
    m_author = new QLabel(details);
    m_author->setWordWrap(true);
    m_description = new QLabel(details);
    m_description->setWordWrap(true);
    // Theme files come from outside: their texts are shown as they are.
    for (QLabel *label : { m_name, m_author, m_description })
        label->setTextFormat(Qt::PlainText);
    detailsLayout->addRow(caption(tr("<b>Name: </b>")), nameRow);
    detailsLayout->addRow(caption(tr("<b>Author: </b>")), m_author);
    detailsLayout->addRow(caption(tr("<b>Description: </b>")), m_description);

    auto *buttonsRow = new QHBoxLayout();
    m_addTheme = new QPushButton(tr("Add a Theme"), themesBox);
    m_openGallery = new QPushButton(tr("Open Gallery"), themesBox);
    buttonsRow->addWidget(m_addTheme);
    buttonsRow->addWidget(m_openGallery);

    m_colorsBox = new QGroupBox(tr("Theme colors (might not work on every themes)"), themesBox);
    auto *colorsLayout = new QGridLayout(m_colorsBox);
    colorsLayout->setContentsMargins(4, 4, 4, 4);
    m_mainColor = new QPushButton(tr("Main Color"), m_colorsBox);
    m_secondColor = new QPushButton(tr("Second Color"), m_colorsBox);
    m_accentColor = new QPushButton(tr("Accent Color"), m_colorsBox);
    m_textColor = new QPushButton(tr("Text Color"), m_colorsBox);
    colorsLayout->addWidget(m_mainColor, 0, 0);
    colorsLayout->addWidget(m_secondColor, 0, 1);
    colorsLayout->addWidget(m_accentColor, 1, 0);
    colorsLayout->addWidget(m_textColor, 1, 1);

    themesBoxLayout->addWidget(m_themesList);
    themesBoxLayout->addWidget(details);
    themesBoxLayout->addLayout(buttonsRow);
    themesBoxLayout->addWidget(m_colorsBox);

    m_fullyLoad = new QCheckBox(
        tr("Fully load theme (otherwise it will only load theme's icons)"), themesTab);
    themesTabLayout->addWidget(themesBox);
    themesTabLayout->addWidget(m_fullyLoad);

    auto *advancedTab = new QWidget(m_tabs);
    auto *advancedLayout = new QVBoxLayout(advancedTab);
    m_realToolBar = new QCheckBox(tr("Use real toolbar instead of floating button"), advancedTab);
    m_hideActions = new QCheckBox(
        tr("Hide bookmarks and history action in the navigation tool bar by default"), advancedTab);
    m_followMouse = new QCheckBox(
        tr("Floating button automatically move to focused tabs space"), advancedTab);
    m_activeBorder = new QCheckBox(tr("Visually show active tabs space with borders"), advancedTab);
    m_paddingLabel = new QLabel(tr("Tabs spaces padding (in px)"), advancedTab);
    m_padding = new QSlider(Qt::Horizontal, advancedTab);
    // The slider clamps what it is given: a stored padding of 80 is shown as 60, and the next save
    // writes 60.
    m_padding->setRange(0, 60);
    m_repeatBackground
        = new QCheckBox(tr("Repeate the background if the picture is too small"), advancedTab);
    auto *backgroundRow = new QHBoxLayout();
    m_backgroundPath = new QLineEdit(advancedTab);
    m_backgroundButton = new QPushButton(QStringLiteral("..."), advancedTab);
    backgroundRow->addWidget(new QLabel(tr("Background: "), advancedTab));
    backgroundRow->addWidget(m_backgroundPath);
    backgroundRow->addWidget(m_backgroundButton);
    auto *blurColumn = new QVBoxLayout();
    m_blurLabel = new QLabel(tr("Background blur filter radius (in px)"), advancedTab);
    m_blur = new QSlider(Qt::Horizontal, advancedTab);
    // Clamped in the same way, so a stored radius of 1500 becomes 999.
    m_blur->setRange(0, 999);
    blurColumn->addWidget(m_blurLabel);
    blurColumn->addWidget(m_blur);

    // The casts give the braced list a single element type, which the loop needs. The order here
    // is the order on the tab.
    for (QWidget *w : { static_cast<QWidget *>(m_realToolBar),
             static_cast<QWidget *>(m_hideActions), static_cast<QWidget *>(m_followMouse),
             static_cast<QWidget *>(m_activeBorder), static_cast<QWidget *>(m_paddingLabel),
             static_cast<QWidget *>(m_padding), static_cast<QWidget *>(m_repeatBackground) }) {
        advancedLayout->addWidget(w);
    }
    advancedLayout->addLayout(backgroundRow);
    advancedLayout->addLayout(blurColumn);
    // The expanding spacer takes the leftover height and keeps the controls together at the top.
    advancedLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_tabs->addTab(themesTab, tr("Themes"));
    m_tabs->addTab(advancedTab, tr("Advanced"));
}

// Fills the widgets from the settings, once from the constructor and again after a theme is
// installed. It leaves the theme details alone, so the caller follows it with currentChanged().
void AppearancePage::loadSettings()
{
    const Application *app = Application::instance();
    {
        Settings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        // A stored value wins. Without one the running application's current state is shown, and
        // without an application a fixed default. The three boxes that follow work the same way.
        m_fullyLoad->setChecked(
            settings.value(QStringLiteral("fullyLoadThemes"), app ? app->fullyLoadThemes() : true)
                .toBool());
        m_realToolBar->setChecked(
            settings.value(QStringLiteral("useTopToolBar"), app ? app->useTopToolBar() : false)
                .toBool());
        m_hideActions->setChecked(settings
                                      .value(QStringLiteral("hideBookmarksHistoryByDefault"),
                                          app ? app->hideBookmarksHistoryByDefault() : false)
                                      .toBool());
        // save() writes this key with the same spelling; changing it in one place alone would lose
        // the stored choice.
        m_followMouse->setChecked(settings
                                      .value(QStringLiteral("floatingButtonFoloweMouse"),
                                          app ? app->floatingButtonFollowMouse() : true)
                                      .toBool());
        // Called directly because toggled() is not emitted when the box already had this state,
        // and is not yet connected during construction.
        useRealToolBarChanged(m_realToolBar->isChecked());

        m_activeBorder->setChecked(
            settings.value(QStringLiteral("showActiveTabsSpace"), true).toBool());
        {
            // The slot is called once below instead. That call is needed anyway, since a slider
            // set to the value it already has emits nothing.
            const QSignalBlocker blocker(m_padding);
            m_padding->setValue(settings.value(QStringLiteral("tabsSpacesPadding"), 7).toInt());
        }
        // Takes the value from the slider, not from the settings, so the label shows the clamped
        // number. With nothing stored it reads "(7px)".
        tabsSpacesPaddingValueChanged(m_padding->value());

        m_repeatBackground->setChecked(
            settings.value(QStringLiteral("repeatBackground"), false).toBool());
        m_backgroundPath->setText(
            settings.value(QStringLiteral("backgroundPath"), QString()).toString());
        {
            const QSignalBlocker blocker(m_blur);
            m_blur->setValue(settings.value(QStringLiteral("backdropBlur"), 100).toInt());
        }
        blurFilterRadiusValueChanged(m_blur->value());
        settings.endGroup();
    }

    {
        // Clearing and refilling the list changes the current row along the way; blocked signals
        // keep currentChanged() from running on a half-filled list.
        const QSignalBlocker blocker(m_themesList);
        loadThemesList();
    }

    Settings settings;
    settings.beginGroup(QStringLiteral("Themes"));
    // The colours go into the buttons themselves, where getColor() and save() look for them.
    setButtonColor(m_mainColor,
        settings.value(QStringLiteral("mainColor"), QColor(60, 60, 60)).value<QColor>());
    setButtonColor(m_secondColor,
        settings.value(QStringLiteral("secondColor"), QColor(30, 30, 30)).value<QColor>());
    setButtonColor(m_accentColor,
        settings.value(QStringLiteral("accentColor"), QColor(29, 94, 173)).value<QColor>());
    setButtonColor(m_textColor,
        settings.value(QStringLiteral("textColor"), QColor(240, 240, 240)).value<QColor>());
    settings.endGroup();
}

void AppearancePage::setButtonColor(QPushButton *button, const QColor &color)
{
    // This property is where the page keeps the chosen colour. The style sheet below is for show
    // and is not read back.
    button->setProperty("color", color);
    // The button shows its colour, with black or white text, whichever reads.
    const bool light = color.lightness() > 150;
    // Lightness is the mean of the largest and smallest channel. The default accent 29, 94, 173
    // gives (173 + 29) / 2 = 101, so border and text are white; the default text colour, at 240,
    // gets black ones.
    const QString border = light ? QStringLiteral("#000000;") : QStringLiteral("#ffffff;");
    const QString text = light ? QStringLiteral(" #000000;") : QStringLiteral("#ffffff;");
    // For the default accent this yields "border: 1px solid #ffffff; background: #1d5ead; color:
    // #ffffff;". The semicolons after border and text are already part of those strings.
    button->setStyleSheet(QStringLiteral("border: 1px solid ") + border
        + QStringLiteral(" background: ") + color.name() + QStringLiteral("; color: ") + text);
}

// Shows the record of the current row. Without a current row the labels keep what they showed
// before.
void AppearancePage::currentChanged()
{
    QListWidgetItem *item = m_themesList->currentItem();
    if (!item)
        return;
    // The row holds the folder name, not the display name, so two themes with the same display
    // name still find their own records.
    const Theme theme = m_themeHash.value(item->data(Qt::UserRole).toString());
    m_name->setText(theme.name);
    m_author->setText(theme.author);
    m_description->setText(theme.longDescription);
    m_licenseButton->setVisible(!theme.license.isEmpty());
}

// Looks the record up again from the current row instead of keeping the text from
// currentChanged(), and opens nothing when there is no row or no license.
void AppearancePage::showLicense()
{
    QListWidgetItem *item = m_themesList->currentItem();
    if (!item)
        return;
    const Theme theme = m_themeHash.value(item->data(Qt::UserRole).toString());
    if (theme.license.isEmpty())
        return;
    QMessageBox box(QMessageBox::NoIcon, tr("License"), theme.license, QMessageBox::Ok, this);
    // The license text comes from the theme's folder, so any markup in it is shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void AppearancePage::tabsSpacesPaddingValueChanged(int value)
{
    m_paddingLabel->setText(tr("Tabs spaces padding (%1px)").arg(value));
}

void AppearancePage::blurFilterRadiusValueChanged(int value)
{
    m_blurLabel->setText(tr("Background blur filter radius (%1px)").arg(value));
}

// Follow-mouse is available without the real toolbar, hiding actions with it, so exactly one of
// the two is enabled. The state is read from the box, so the argument has no effect.
void AppearancePage::useRealToolBarChanged(bool enabled)
{
    Q_UNUSED(enabled)
    m_followMouse->setEnabled(!m_realToolBar->isChecked());
    m_hideActions->setEnabled(m_realToolBar->isChecked());
}

void AppearancePage::backgroundLocationClicked()
{
    const QString current = m_backgroundPath->text();
    // The dialog opens where the present picture lies: "/pictures/sea/a.png" leads to
    // "/pictures/sea". An empty field passes an empty folder.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    // The file dialog runs its own event loop, in which the page can be destroyed; the guarded
    // pointer turns null then, and no member may be touched afterwards.
    QPointer<AppearancePage> self(this);
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Choose background"), folder, tr("Images (*.png *.jpg *.jpeg)"));
    // A cancelled dialog returns an empty name, which leaves the field alone. A chosen path goes
    // into the field and reaches the settings with save().
    if (self && !file.isEmpty())
        m_backgroundPath->setText(file);
}

void AppearancePage::openGallery()
{
    QMessageBox::critical(
        this, tr("Unavailable"), tr("The gallery is currently unavailable."), QMessageBox::Ok);
}

void AppearancePage::addTheme()
{
    const QString compiler
        = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvra-compiler"))
              .absoluteFilePath();
    // Checked before the file dialog, so the user is not asked for a package that could not be
    // unpacked.
    if (!QFileInfo::exists(compiler)) {
        QMessageBox::critical(this, tr("Error"),
            tr("Can't decompile theme... Be sure compiler is with Kelvra main exe, else move it "
               "manually or update/reinstall the browser."),
            QMessageBox::Ok);
        return;
    }

    QPointer<AppearancePage> self(this);
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Open a theme"), QString(), tr("Themes (*.kvthm)"));
    // The order matters: if the page is gone, the function must leave before it calls
    // installTheme() on it.
    if (!self || file.isEmpty())
        return;
    installTheme(file, compiler);
}

// Works without the file dialog when given a package path. It returns false for a package without
// a usable name or when the page is destroyed during the update notice, and otherwise what the
// installer reports.
bool AppearancePage::installTheme(const QString &packageFile, const QString &compiler)
{
    const QString tool = compiler.isEmpty()
        ? QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvra-compiler"))
              .absoluteFilePath()
        : compiler;
    const QString themes = DataPaths::currentProfilePath() + QStringLiteral("/themes");
    const QString name = ThemePackageInstaller::themeName(packageFile);
    // Refused before anything is unpacked. With an empty name the path tested below would point
    // into the themes folder itself instead of a theme's own folder.
    if (name.isEmpty()) {
        QMessageBox::critical(this, tr("Error"),
            tr("The file name of this theme package gives the theme no name."), QMessageBox::Ok);
        return false;
    }

    QPointer<AppearancePage> self(this);
    // The presence of main.kss marks a theme as installed. The box is a notice with a single
    // button, so closing it continues with the update.
    if (QFileInfo::exists(themes + QLatin1Char('/') + name + QStringLiteral("/main.kss"))) {
        QMessageBox::warning(this, tr("Theme exist"),
            tr("The theme already exist and is going to be update with the new version."),
            QMessageBox::Ok);
        if (!self)
            return false;
    }

    // The installer unpacks aside and only then replaces the installed
    // theme, so a bad package leaves the user's theme as it was. The
    // compiler reports success or failure in its own box.
    const bool installed = ThemePackageInstaller::install(
        tool, packageFile, themes, tr("Theme successfully decompiled"));
    // The installation may have finished although the page has gone, so its result is still
    // returned, without refreshing any widget.
    if (!self)
        return installed;
    loadSettings();
    // loadSettings() refilled the list with signals blocked, so the details still describe the row
    // from before.
    currentChanged();
    return installed;
}

void AppearancePage::getColor()
{
    // sender() is null when the slot is called directly and not through a signal; there is no
    // button to recolour then.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QColor current = button->property("color").value<QColor>();
    QPointer<AppearancePage> self(this);
    const QColor chosen = QColorDialog::getColor(current, m_colorsBox, tr("Select a color"));
    // A cancelled dialog returns an invalid colour. Picking the same colour again also ends here,
    // so it does not count as a change.
    if (!self || !chosen.isValid() || chosen == current)
        return;
    setButtonColor(button, chosen);
    // Lets save() apply new colours even when the selected theme is the one already in use.
    m_colorsChanged = true;
}

// Writes the plain options first, then the theme and its colours if they need applying. Without an
// application the settings are still stored, but no theme is loaded.
void AppearancePage::save()
{
    Application *app = Application::instance();
    {
        Settings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("fullyLoadThemes"), m_fullyLoad->isChecked());
        settings.setValue(QStringLiteral("backdropBlur"), m_blur->value());
        settings.endGroup();
    }

    // Compares the box with what the running application reports, so the warning appears when full
    // loading is being turned off, not when the application already loads icons alone.
    if (!m_fullyLoad->isChecked() && app && app->fullyLoadThemes()) {
        QMessageBox::warning(this, tr("Warning"),
            tr("Be aware, if you only load theme's icons, floating button will disappear. You "
               "should disable floating button when you don't load full theme."),
            QMessageBox::Ok);
    }

    {
        Settings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        settings.setValue(QStringLiteral("useTopToolBar"), m_realToolBar->isChecked());
        // With the real toolbar in use, following the mouse is stored as false even if its
        // disabled box is still checked.
        settings.setValue(QStringLiteral("floatingButtonFoloweMouse"),
            m_realToolBar->isChecked() ? false : m_followMouse->isChecked());
        settings.setValue(
            QStringLiteral("hideBookmarksHistoryByDefault"), m_hideActions->isChecked());
        settings.setValue(QStringLiteral("showActiveTabsSpace"), m_activeBorder->isChecked());
        settings.setValue(QStringLiteral("tabsSpacesPadding"), m_padding->value());
        settings.setValue(QStringLiteral("repeatBackground"), m_repeatBackground->isChecked());
        settings.setValue(QStringLiteral("backgroundPath"), m_backgroundPath->text());
        settings.endGroup();
    }

    // Without a listed theme there is nothing to switch to; the colours wait
    // for the next save that has one.
    QListWidgetItem *item = m_themesList->currentItem();
    if (!item)
        return;
    // The folder name is what gets stored and loaded; the display name is just for the list.
    const QString theme = item->data(Qt::UserRole).toString();
    if (theme == m_currentTheme && !m_colorsChanged)
        return;

    m_currentTheme = theme;
    const QColor mainColor = m_mainColor->property("color").value<QColor>();
    // Uses the same limit as the button text: a main colour of lightness 150 counts as dark, 151
    // as light. The default main colour, at 60, gives "dark".
    const QString lightness
        = mainColor.lightness() < 151 ? QStringLiteral("dark") : QStringLiteral("light");
    {
        // Written before the theme is loaded, because colorString() takes its colours from the
        // settings and would otherwise still return the old ones.
        Settings settings;
        settings.beginGroup(QStringLiteral("Themes"));
        settings.setValue(QStringLiteral("currentTheme"), theme);
        settings.setValue(QStringLiteral("mainColor"), mainColor);
        settings.setValue(
            QStringLiteral("secondColor"), m_secondColor->property("color").value<QColor>());
        settings.setValue(
            QStringLiteral("accentColor"), m_accentColor->property("color").value<QColor>());
        settings.setValue(
            QStringLiteral("textColor"), m_textColor->property("color").value<QColor>());
        settings.setValue(QStringLiteral("lightness"), lightness);
        settings.endGroup();
    }

    if (app)
        app->loadTheme(theme, lightness);
    // The pointer is null when the page was created without a dialog or the dialog has since been
    // destroyed.
    if (m_dialog)
        m_dialog->reloadTheme();
}

// Finds a role word in the name, takes that role's colour from the settings, then adjusts it for
// "light" or "dark". With nothing stored, "mainlight" gives "45, 45, 45" and "maindark" gives "15,
// 15, 15".
QString AppearancePage::colorString(QString name)
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Themes"));

    // The first role word found decides, wherever it stands in the name.
    QColor color;
    // The order of these tests sets the priority, not the position in the name: "textmain" is
    // treated as main.
    if (name.contains(QLatin1String("main")))
        color = settings.value(QStringLiteral("mainColor"), QColor(30, 30, 30)).value<QColor>();
    else if (name.contains(QLatin1String("second")))
        color = settings.value(QStringLiteral("secondColor"), QColor(45, 45, 45)).value<QColor>();
    else if (name.contains(QLatin1String("accent")))
        color = settings.value(QStringLiteral("accentColor"), QColor(29, 94, 173)).value<QColor>();
    else if (name.contains(QLatin1String("text")))
        color = settings.value(QStringLiteral("textColor"), QColor(240, 240, 240)).value<QColor>();

    // Catches a name without a role, for which the colour was left unset, as well as a stored
    // value that does not yield a valid colour.
    if (!color.isValid())
        return QStringLiteral("0, 0, 0");

    // lighter(150) raises the brightness by half and darker(200) halves it. A name such as
    // "accentnormal" has neither word and keeps the stored colour.
    if (name.contains(QLatin1String("light")))
        color = color.lighter(150);
    else if (name.contains(QLatin1String("dark")))
        color = color.darker(200);

    return QStringLiteral("%1, %2, %3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// The value of one theme.info key: the rest of the line after the key's first
// occurrence anywhere in the text, trimmed; empty without a line end after it.
static QString infoValue(const QString &info, const QString &key)
{
    // Escaping makes the key match literally. The match is case-sensitive, so "name:" is not taken
    // for "Name:".
    RegExp expression(
        QRegularExpression::escape(key) + QStringLiteral("(.*)\\n"), Qt::CaseSensitive);
    // Makes the capture stop at the first line end after the key, so later lines of the file are
    // not drawn into the value.
    expression.setMinimal(true);
    if (expression.indexIn(info, 0) == -1)
        return QString();
    return expression.capture(1).trimmed();
}

// The path must end with "/", since file names are appended to it directly. Callers have to check
// isValid: a record rejected for lack of a name can already hold an icon and a license.
AppearancePage::Theme AppearancePage::parseTheme(const QString &path, const QString &name)
{
    Theme theme;
    // Both files are required; a folder lacking either is not treated as a theme.
    if (!QFile::exists(path + QLatin1String("main.kss"))
        || !QFile::exists(path + QLatin1String("theme.info"))) {
        return theme;
    }

    if (QFile::exists(path + QLatin1String("theme.png")))
        theme.icon = QIcon(path + QLatin1String("theme.png"));
    else
        theme.icon = QIcon::fromTheme(
            QStringLiteral("webpage"), QIcon(QStringLiteral(":icons/other/webpage.png")));

    Application *app = Application::instance();
    // Without an application instance the file is read through the static helper and decoded as
    // UTF-8, so parsing also works without one.
    auto read = [app](const QString &fileName) {
        return app ? app->readFile(fileName)
                   : QString::fromUtf8(Application::readAllFileByteContents(fileName));
    };
    if (QFile::exists(path + QLatin1String("theme.license")))
        theme.license = read(path + QLatin1String("theme.license"));

    const QString info = read(path + QLatin1String("theme.info"));
    theme.name = infoValue(info, QStringLiteral("Name:"));
    // The name is the one required entry. Author and descriptions may be empty in a valid theme.
    if (theme.name.isEmpty())
        return theme;

    theme.author = infoValue(info, QStringLiteral("Author:"));
    theme.shortDescription = infoValue(info, QStringLiteral("Short Description:"));
    theme.longDescription = infoValue(info, QStringLiteral("Long Description:"));

    // The table is keyed by folder, so a folder has at most one row however
    // its display name compares with other themes'.
    theme.isValid = true;
    // Reached by valid records alone. Inserting under an existing folder name replaces the old
    // record, so an updated theme shows its new details.
    m_themeHash.insert(name, theme);
    return theme;
}

void AppearancePage::refreshThemesList()
{
    // The theme the user picked stays picked.
    const QListWidgetItem *item = m_themesList->currentItem();
    // Copies the folder name now, because clearing the list deletes the item this pointer refers
    // to.
    const QString picked = item ? item->data(Qt::UserRole).toString() : QString();
    {
        const QSignalBlocker blocker(m_themesList);
        loadThemesList();
        // With nothing picked, or when the picked folder is no longer listed, the row chosen by
        // loadThemesList() stands.
        for (int row = 0; !picked.isEmpty() && row < m_themesList->count(); ++row) {
            if (m_themesList->item(row)->data(Qt::UserRole).toString() == picked)
                m_themesList->setCurrentRow(row);
        }
    }
    // The selection was restored with signals blocked, so the details are brought up to date here.
    currentChanged();
}

// Rebuilds the rows from the folders on disk and selects the theme named in the settings. Callers
// block the list's signals around it and call currentChanged() afterwards.
void AppearancePage::loadThemesList()
{
    {
        Settings settings;
        // Remembers the stored theme so that save() can tell whether the selected row is a
        // different one.
        m_currentTheme
            = settings
                  .value(QStringLiteral("Themes/currentTheme"), QStringLiteral("kelvra-default"))
                  .toString();
    }

    m_themesList->clear();

    const QDir themes(DataPaths::currentProfilePath() + QLatin1String("/themes"));
    // Rows are sorted by folder name, ignoring case, and not by the name displayed. A missing
    // themes folder gives an empty list.
    const QFileInfoList folders
        = themes.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &folder : folders) {
        const QString name = folder.fileName();
        const Theme theme = parseTheme(folder.absoluteFilePath() + QLatin1Char('/'), name);
        if (!theme.isValid)
            continue;

        // Passing the list as parent appends the row and makes the list its owner.
        auto *item = new QListWidgetItem(m_themesList);
        item->setText(theme.name + QLatin1Char('\n') + theme.shortDescription);
        item->setIcon(theme.icon);
        // Ties the row to its record: the details, the license box, save() and refreshThemesList()
        // all go by this value.
        item->setData(Qt::UserRole, name);
        // If no valid folder matches the stored name, no row is selected here, and save() skips
        // the theme part while that lasts.
        if (name == m_currentTheme)
            m_themesList->setCurrentItem(item);
    }
}

} // namespace Kv
