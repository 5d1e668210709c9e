#include "preferences/preferencesdialog.h"

#include "app/application.h"
#include "plugins/pluginsmanager.h"
#include "preferences/adblockpage.h"
#include "preferences/appearancepage.h"
#include "preferences/currenttabsspacepage.h"
#include "preferences/downloadpage.h"
#include "preferences/generalpage.h"
#include "preferences/localstoragepage.h"
#include "preferences/passwordpage.h"
#include "preferences/privacypage.h"
#include "preferences/proxyconfigpage.h"
#include "preferences/scrolledcontrolswheelfilter.h"
#include "preferences/webconfigpage.h"
#include "window/tabwidget.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>

namespace Kv {

// Draws the rows of the pages' list with their icons only, when told to; a
// row keeps its title as its text, for the title above the page.
class PagesListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool iconsOnly = false;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (iconsOnly) {
            option->text.clear();
            option->features &= ~QStyleOptionViewItem::HasDisplay;
        }
    }
};

namespace {

// As large as the page shown, not as the widest and the tallest of all: a
// short or narrow page is not held in the scroll area to the size of
// another, and the dialog can be as narrow as the page shown allows.
class PageStack : public QStackedWidget
{
public:
    using QStackedWidget::QStackedWidget;

    QSize sizeHint() const override
    {
        const QWidget *page = currentWidget();
        return page ? page->sizeHint() : QSize();
    }

    QSize minimumSizeHint() const override
    {
        const QWidget *page = currentWidget();
        return page ? page->minimumSizeHint().expandedTo(page->minimumSize()) : QSize();
    }

    int heightForWidth(int width) const override
    {
        const QWidget *page = currentWidget();
        if (!page)
            return -1;
        return page->hasHeightForWidth() ? page->heightForWidth(width) : minimumSizeHint().height();
    }
};

// The least width of the page beside a list that shows its titles: below
// it, the list shows its icons only and the page gets the room.
constexpr int TitledPageWidth = 280;

} // namespace

PreferencesDialog::PreferencesDialog(TabWidget *tabWidget, QWidget *parent)
    : QDialog(parent)
    , m_tabWidget(tabWidget)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("preferences-dialog"));
    setWindowTitle(tr("Preferences"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(preferencesIcon(QStringLiteral("settings")));

    setupUI();
    // Turns of the wheel meant for a page that scrolls leave its settings
    // alone, whichever page, also one added later.
    new ScrolledControlsWheelFilter(m_scrollArea);

    connect(m_buttons, &QDialogButtonBox::clicked, this, &PreferencesDialog::buttonClicked);
    connect(m_pagesList, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem *current) { showStackedPage(current); });
    // The first page opens with its caption and its name in the title, as
    // every page chosen later does.
    m_pagesList->setCurrentRow(0);
}

PreferencesDialog::~PreferencesDialog() = default;

TabWidget *PreferencesDialog::tabWidget() const
{
    return m_tabWidget;
}

QIcon PreferencesDialog::preferencesIcon(const QString &name)
{
    return Application::getAppIcon(name, QStringLiteral("preferences"), QStringLiteral(".png"));
}

void PreferencesDialog::setupUI()
{
    resize(860, 560);

    m_layout = new QGridLayout(this);
    m_pagesList = new QListWidget(this);
    m_pagesList->setObjectName(QStringLiteral("preferences-list"));
    m_pagesList->setIconSize(QSize(32, 32));
    m_listDelegate = new PagesListDelegate(m_pagesList);
    m_pagesList->setItemDelegate(m_listDelegate);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("preferences-title"));
    // A long title breaks between its words rather than hold the page's
    // column wider than its contents need.
    m_titleLabel->setWordWrap(true);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("preferences-pages"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_pages = new PageStack(m_scrollArea);
    m_pages->setObjectName(QStringLiteral("preferences-pages"));
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidget(m_pages);
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    m_upperLine = new QFrame(this);
    m_lowerLine = new QFrame(this);
    for (QFrame *line : { m_upperLine, m_lowerLine }) {
        line->setObjectName(QStringLiteral("preferences-line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }

    // One line per row, in the order of the list. Rows without save() (the
    // plugins page saves through its own save(), which does nothing until
    // the page was shown once) act on their own.
    addPage(new GeneralPage(m_pages), tr("General"), QStringLiteral("settings"));
    addPage(new AppearancePage(m_pages, this), tr("Appearance"), QStringLiteral("appearance"));
    addPage(new WebConfigPage(m_pages), tr("Web Configuration"), QStringLiteral("web-configs"));
    addPage(new LocalStoragePage(m_pages), tr("Local Storage"), QStringLiteral("local-storage"));
    addPage(new ProxyConfigPage(m_pages), tr("Proxy"), QStringLiteral("proxy"));
    addPage(new PasswordPage(m_pages), tr("Password Manager"), QStringLiteral("passwords"));
    addPage(new PrivacyPage(m_pages), tr("Privacy"), QStringLiteral("privacy"));
    addPage(new PluginsManager(m_pages), tr("Plugins"), QStringLiteral("plugins"));
    addPage(new DownloadPage(m_pages), tr("Downloads"), QStringLiteral("download"));
    addPage(new AdBlockPage(m_pages), tr("AdBlock"), QStringLiteral("adblock"));
    addPage(new CurrentTabsSpacePage(m_tabWidget, m_pages), tr("Current Tabs Space"),
        QStringLiteral("current-tabsspace"));

    if (Application *app = Application::instance())
        connect(app, &Application::themeApplied, this, &PreferencesDialog::fitPagesList);

    m_layout->addWidget(m_pagesList, 0, 0, 5, 1);
    m_layout->addWidget(m_titleLabel, 0, 1);
    m_layout->addWidget(m_upperLine, 1, 1);
    m_layout->addWidget(m_scrollArea, 2, 1);
    m_layout->addWidget(m_lowerLine, 3, 1);
    m_layout->addWidget(m_buttons, 4, 1);
    m_buttons->setMinimumWidth(1);
    fitColumns();
}

// The list spans every row, the buttons sit below the page beside it. When
// that column gets too narrow for the button row, the row moves under the
// list as well, so the dialog fits half a window or the side of a space that
// the floating button's column takes, and no button is cut.
void PreferencesDialog::arrangeButtons(bool across)
{
    if (m_buttonsAcross == across)
        return;
    m_buttonsAcross = across;
    m_layout->removeWidget(m_pagesList);
    m_layout->removeWidget(m_buttons);
    m_layout->addWidget(m_pagesList, 0, 0, across ? 4 : 5, 1);
    m_layout->addWidget(m_buttons, 4, across ? 0 : 1, 1, across ? 2 : 1);
    // Beside the list the row asks for no width of its own: the dialog's
    // least width is that of the narrow arrangement, which takes over before
    // the row would be cut.
    m_buttons->setMinimumWidth(across ? 0 : 1);
}

// Where the list with its titles would leave the page too narrow to be read
// (half a window beside the floating button's column), the list shows its
// icons only and the page takes the room; the titles stay in the rows' tool
// tips and above the page.
void PreferencesDialog::showIconsOnly(bool iconsOnly)
{
    if (m_listDelegate->iconsOnly == iconsOnly)
        return;
    m_listDelegate->iconsOnly = iconsOnly;
    for (int row = 0; row < m_pagesList->count(); ++row) {
        QListWidgetItem *item = m_pagesList->item(row);
        item->setToolTip(iconsOnly ? item->text() : QString());
    }
    fitListWidth();
    m_pagesList->doItemsLayout();
}

void PreferencesDialog::fitListWidth()
{
    const bool iconsOnly = m_listDelegate->iconsOnly;
    const int width = iconsOnly ? m_iconsListWidth : m_titledListWidth;
    m_pagesList->setMinimumWidth(width);
    m_pagesList->setMaximumWidth(iconsOnly ? width : qMax(220, width));
}

int PreferencesDialog::listWidth(bool iconsOnly)
{
    const bool shown = m_listDelegate->iconsOnly;
    m_listDelegate->iconsOnly = iconsOnly;
    const int width = m_pagesList->sizeHintForColumn(0) + 2 * m_pagesList->frameWidth()
        + m_pagesList->verticalScrollBar()->sizeHint().width();
    m_listDelegate->iconsOnly = shown;
    return width;
}

void PreferencesDialog::fitColumns()
{
    const QMargins margins = m_layout->contentsMargins();
    const int inside
        = width() - margins.left() - margins.right() - qMax(0, m_layout->horizontalSpacing());
    showIconsOnly(inside - m_titledListWidth < TitledPageWidth);
    // The list's widest, which it takes whenever the dialog has room for the
    // row beside it.
    arrangeButtons(inside - m_pagesList->maximumWidth() < m_buttons->minimumSizeHint().width());
}

// However long the titles, the dialog can do with the list of icons only:
// the least width is that of the narrow arrangement, which it takes before
// the page beside the titles would be squeezed.
QSize PreferencesDialog::minimumSizeHint() const
{
    QSize least = QDialog::minimumSizeHint();
    if (!m_listDelegate || m_listDelegate->iconsOnly)
        return least;
    const QMargins margins = m_layout->contentsMargins();
    const int buttonsAcross
        = margins.left() + margins.right() + m_buttons->minimumSizeHint().width();
    least.setWidth(
        qMax(buttonsAcross, least.width() - m_pagesList->minimumWidth() + m_iconsListWidth));
    return least;
}

void PreferencesDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumns();
}

void PreferencesDialog::addPage(QWidget *page, const QString &title, const QIcon &icon)
{
    appendRow(page, title, icon, QString(), {});
}

void PreferencesDialog::appendRow(QWidget *page, const QString &title, const QIcon &icon,
    const QString &iconName, std::function<bool()> save)
{
    const QIcon rowIcon(icon.pixmap(32, 32));
    auto *item = new QListWidgetItem(rowIcon, title);
    if (m_listDelegate->iconsOnly)
        item->setToolTip(title);
    m_pagesList->addItem(item);
    m_pages->addWidget(page);
    m_iconNames.append(iconName);
    m_savers.append(std::move(save));
    fitPagesList();
}

// 220 px wide where the dialog has room, never narrower than the longest
// title needs in the language and theme font in use: a title is read whole,
// not behind a scroll bar. In a narrow dialog the list gives up what its
// titles can spare before the page beside it does.
void PreferencesDialog::fitPagesList()
{
    m_titledListWidth = listWidth(false);
    m_iconsListWidth = listWidth(true);
    fitListWidth();
    if (m_layout->indexOf(m_buttons) >= 0)
        fitColumns();
}

void PreferencesDialog::reloadTheme()
{
    for (int row = 0; row < m_pagesList->count() && row < m_iconNames.size(); ++row) {
        if (m_iconNames.at(row).isEmpty())
            continue;
        m_pagesList->item(row)->setIcon(QIcon(preferencesIcon(m_iconNames.at(row)).pixmap(64, 64)));
    }
}

void PreferencesDialog::showStackedPage(QListWidgetItem *item)
{
    if (!item)
        return;
    const int row = m_pagesList->currentRow();
    m_titleLabel->setText(QStringLiteral("<b>") + item->text() + QStringLiteral("</b>"));
    m_pages->setCurrentIndex(row);
    // The stack asks for the size of the page now shown; the scroll area
    // sizes it anew only on being told.
    m_pages->updateGeometry();
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scrollArea, &layoutRequest);
    // A page chosen opens at its top, not where the one before was scrolled.
    m_scrollArea->horizontalScrollBar()->setValue(0);
    m_scrollArea->verticalScrollBar()->setValue(0);
    setWindowTitle(tr("Preferences - %1").arg(item->text()));

    // The plugin list is filled the first time its row is shown.
    if (auto *plugins = qobject_cast<PluginsManager *>(m_pages->widget(row)))
        plugins->load();
}

void PreferencesDialog::buttonClicked(QAbstractButton *button)
{
    switch (m_buttons->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        if (saveSettings())
            close();
        break;
    case QDialogButtonBox::RejectRole:
        close();
        break;
    case QDialogButtonBox::ApplyRole:
        saveSettings();
        break;
    default:
        break;
    }
}

bool PreferencesDialog::saveSettings()
{
    // A page may ask or warn with a box of its own (a change that needs a
    // restart): the window the box took the activation from comes back to
    // the front, so that the person goes on in the space they were in. The
    // window gives the keys back to that space when it is active again.
    const bool active = isActiveWindow();

    // Copied: a page may not outlive a save that re-applies the theme.
    // Every page saves, also after one refused its values.
    const QList<std::function<bool()>> savers = m_savers;
    bool saved = true;
    for (const std::function<bool()> &save : savers) {
        if (save && !save())
            saved = false;
    }
    if (Application *app = Application::instance())
        app->loadSettings();
    if (active && !isActiveWindow())
        window()->activateWindow();
    return saved;
}

} // namespace Kv
