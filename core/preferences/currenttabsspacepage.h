#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace Kv {

class TabWidget;

// The "Current Tabs Space" page: the home page of the tab space the
// preferences were opened from. It lives in the tab space (and its session
// record), not in the settings file.
class KELVRA_CORE_EXPORT CurrentTabsSpacePage : public QWidget
{
    Q_OBJECT

public:
    explicit CurrentTabsSpacePage(TabWidget *tabWidget, QWidget *parent = nullptr);

    void save();

    // The address handed to the tab space for typed text: a text without a
    // scheme gets "http://" in front, one with a scheme stays as it is.
    static QString homeAddress(const QString &text);

private:
    void setupUI();
    void loadSettings();

    QPointer<TabWidget> m_tabWidget;
    QLineEdit *m_homeUrl = nullptr;
    QString m_loadedText;
};

} // namespace Kv
