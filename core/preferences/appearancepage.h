#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QWidget>

class QListWidget;

namespace Kv {

class PreferencesDialog;

// The appearance page of the preferences. For now it holds what the rest of
// the browser needs of it: the theme colours as text for style sheets, the
// reading of a theme's information file, and the list of installed themes
// with the theme in use marked.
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

    // A theme colour name ("accentnormal", "mainlight", ...) as "R, G, B",
    // from the colours in the settings; "0, 0, 0" for a name without a role.
    static QString colorString(QString name);

    // Reads the theme folder path (ending with "/") named name; a valid
    // record is also kept in the theme table.
    Theme parseTheme(const QString &path, const QString &name);

private:
    void setupUI();
    void loadSettings();
    void loadThemesList();

    QString m_currentTheme;
    QHash<QString, Theme> m_themeHash;
    QListWidget *m_themesList = nullptr;
    PreferencesDialog *m_dialog = nullptr;
};

} // namespace Kv
