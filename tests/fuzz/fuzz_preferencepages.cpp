// settings.ini as the preference pages read it when the preferences open:
// the file passes the start-up check first, as in the browser, and each page
// then shows what the settings object reads from the lines kept.
#include "app/settings.h"
#include "fuzzgui.h"
#include "preferences/appearancepage.h"
#include "preferences/downloadpage.h"
#include "preferences/generalpage.h"
#include "preferences/passwordpage.h"
#include "preferences/privacypage.h"
#include "preferences/proxyconfigpage.h"
#include "preferences/webconfigpage.h"
#include "settingsinput.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui<QApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Kv::Settings::createSettings(KvFuzz::checkedSettingsFile(data, size));
    {
        Kv::GeneralPage general;
        Kv::AppearancePage appearance;
        Kv::WebConfigPage web;
        Kv::ProxyConfigPage proxy;
        Kv::PasswordPage passwords;
        Kv::PrivacyPage privacy;
        Kv::DownloadPage downloads;
    }
    return 0;
}
