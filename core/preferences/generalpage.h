#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Kv {

// The "General" page of the preferences: software rendering, home and
// new-tab pages, what a start opens, the start profile, the translation and
// lazy loading of restored tabs. Saving the home session and creating or
// deleting a profile happen at once, whatever button closes the dialog.
class KELVRA_CORE_EXPORT GeneralPage : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralPage(QWidget *parent = nullptr);

    void save();

    // The display text of a translation code ("French, France (fr_FR)").
    static QString createLanguageItem(const QString &code);

private Q_SLOTS:
    void homePageActionChanged(bool enabled);
    void newTabActionChanged(bool enabled);
    void startupActionChanged(bool isOpenSaved);
    void saveCurrentSession();
    void createProfile();
    void deleteProfile();
    void startProfileIndexChanged(int index);

private:
    void setupUI();
    void loadSettings();

    QCheckBox *m_softwareRendering = nullptr;
    QRadioButton *m_homeBlank = nullptr;
    QRadioButton *m_homeCustom = nullptr;
    QLineEdit *m_homeUrl = nullptr;
    QRadioButton *m_newTabBlank = nullptr;
    QRadioButton *m_newTabHome = nullptr;
    QRadioButton *m_newTabCustom = nullptr;
    QLineEdit *m_newTabUrl = nullptr;
    QRadioButton *m_startBlank = nullptr;
    QRadioButton *m_startHome = nullptr;
    QRadioButton *m_startRestore = nullptr;
    QRadioButton *m_startSaved = nullptr;
    QPushButton *m_saveSession = nullptr;
    QLabel *m_activeProfile = nullptr;
    QComboBox *m_startProfiles = nullptr;
    QLabel *m_profileNote = nullptr;
    QPushButton *m_createProfile = nullptr;
    QPushButton *m_deleteProfile = nullptr;
    QComboBox *m_languages = nullptr;
    QCheckBox *m_lazyLoading = nullptr;
};

} // namespace Kv
