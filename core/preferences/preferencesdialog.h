#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <type_traits>

class QAbstractButton;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QStackedWidget;

namespace Kv {

class PagesListDelegate;
class TabWidget;

// The browser's settings, one page per subject, shown inside a tab of the
// tab space it was opened from. OK and Apply have every page write its values
// and then re-apply the whole configuration, so a change takes effect at
// once; Cancel drops whatever was edited. A page that refuses what was
// entered keeps the dialog open after OK, so the entry can be corrected.
//
// Pages share no base class: each reads its keys when it is built and writes
// them in its own save(). A page is added with one addPage() call in
// setupUI(), in the order of the list; a page without save() acts on its
// own at the moment the user changes something.
class KELVRA_CORE_EXPORT PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreferencesDialog(TabWidget *tabWidget, QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    // Appends a row and its page; iconName is looked up in the icon group
    // "preferences" now and again after every theme change.
    template<typename Page> Page *addPage(Page *page, const QString &title, const QString &iconName)
    {
        appendRow(page, title, preferencesIcon(iconName), iconName, saver(page));
        return page;
    }
    void addPage(QWidget *page, const QString &title, const QIcon &icon);

    // Fetches the row icons again from the current icon theme.
    void reloadTheme();

    QSize minimumSizeHint() const override;

    TabWidget *tabWidget() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    bool saveSettings();
    void buttonClicked(QAbstractButton *button);
    void showStackedPage(QListWidgetItem *item);

private:
    template<typename Page, typename = void> struct HasSave : std::false_type
    {
    };
    template<typename Page>
    struct HasSave<Page, std::void_t<decltype(std::declval<Page &>().save())>> : std::true_type
    {
    };

    template<typename Page> static std::function<bool()> saver(Page *page)
    {
        if constexpr (HasSave<Page>::value) {
            QPointer<Page> guarded(page);
            return [guarded] {
                if (!guarded)
                    return true;
                if constexpr (std::is_same_v<decltype(guarded->save()), bool>) {
                    return guarded->save();
                } else {
                    guarded->save();
                    return true;
                }
            };
        } else {
            Q_UNUSED(page)
            return {};
        }
    }

    static QIcon preferencesIcon(const QString &name);
    void fitPagesList();
    void appendRow(QWidget *page, const QString &title, const QIcon &icon, const QString &iconName,
        std::function<bool()> save);
    void setupUI();
    void arrangeButtons(bool across);
    void showIconsOnly(bool iconsOnly);
    int listWidth(bool iconsOnly);
    void fitListWidth();
    void fitColumns();

    QGridLayout *m_layout = nullptr;
    QListWidget *m_pagesList = nullptr;
    PagesListDelegate *m_listDelegate = nullptr;
    int m_titledListWidth = 0;
    int m_iconsListWidth = 0;
    QLabel *m_titleLabel = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QStackedWidget *m_pages = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QFrame *m_upperLine = nullptr;
    QFrame *m_lowerLine = nullptr;
    QPointer<TabWidget> m_tabWidget;
    bool m_buttonsAcross = false;

    // One entry per row, in row order.
    QStringList m_iconNames;
    QList<std::function<bool()>> m_savers;
};

} // namespace Kv
