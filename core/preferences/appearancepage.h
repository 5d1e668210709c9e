#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;

namespace Kv {

class PreferencesDialog;

// The "Appearance" page of the preferences: the theme in use and its four
// colours, installing a theme package, whether the theme's style sheet or
// only its icons are loaded, and on the "Advanced" tab the navigation
// controls, how tab spaces are drawn and the window's background picture.
// A new theme or new colours are applied as soon as the page saves.
//
// It also holds what the rest of the browser needs: the theme colours as
// text for style sheets and the reading of a theme's information file.
class KELVRA_CORE_EXPORT AppearancePage : public QWidget
{
    Q_OBJECT

public:
    // What a theme folder says about itself in theme.info, theme.png and
    // theme.license.
    struct Theme
    {
        bool isValid = false;
        QIcon icon;
        QString name;
        QString author;
        QString shortDescription;
        QString longDescription;
        QString license;
    };

    explicit AppearancePage(QWidget *parent = nullptr, PreferencesDialog *dialog = nullptr);
    ~AppearancePage() override;

    void save();

    // Installs a theme package with the theme compiler next to the browser
    // (compiler overrides it) and lists the new theme; true when installed.
    bool installTheme(const QString &packageFile, const QString &compiler = QString());

    // A theme colour name ("accentnormal", "mainlight", ...) as "R, G, B",
    // from the colours in the settings; "0, 0, 0" for a name without a role.
    static QString colorString(QString name);

    // Reads the theme folder path (ending with "/") named name; a valid
    // record is also kept in the theme table.
    Theme parseTheme(const QString &path, const QString &name);

private Q_SLOTS:
    void loadSettings();
    void currentChanged();
    void showLicense();
    void tabsSpacesPaddingValueChanged(int value);
    void blurFilterRadiusValueChanged(int value);
    void backgroundLocationClicked();
    void openGallery();
    void addTheme();
    void getColor();
    void useRealToolBarChanged(bool enabled);
    void refreshThemesList();

private:
    void setupUI();
    void loadThemesList();
    static void setButtonColor(QPushButton *button, const QColor &color);

    QString m_currentTheme;
    QHash<QString, Theme> m_themeHash;
    QTabWidget *m_tabs = nullptr;
    QListWidget *m_themesList = nullptr;
    QGroupBox *m_colorsBox = nullptr;
    QLabel *m_name = nullptr;
    QPushButton *m_licenseButton = nullptr;
    QLabel *m_author = nullptr;
    QLabel *m_description = nullptr;
    QPushButton *m_addTheme = nullptr;
    QPushButton *m_openGallery = nullptr;
    QPushButton *m_mainColor = nullptr;
    QPushButton *m_secondColor = nullptr;
    QPushButton *m_accentColor = nullptr;
    QPushButton *m_textColor = nullptr;
    QCheckBox *m_fullyLoad = nullptr;
    QCheckBox *m_realToolBar = nullptr;
    QCheckBox *m_hideActions = nullptr;
    QCheckBox *m_followMouse = nullptr;
    QCheckBox *m_activeBorder = nullptr;
    QLabel *m_paddingLabel = nullptr;
    QSlider *m_padding = nullptr;
    QLabel *m_blurLabel = nullptr;
    QSlider *m_blur = nullptr;
    QCheckBox *m_repeatBackground = nullptr;
    QLineEdit *m_backgroundPath = nullptr;
    QPushButton *m_backgroundButton = nullptr;
    bool m_colorsChanged = false;
    QPointer<PreferencesDialog> m_dialog;
};

} // namespace Kv
