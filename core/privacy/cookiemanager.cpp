/*
 * Shows the cookies the jar has accepted, grouped by server, and edits the cookie policy: two
 * server lists and four switches. The constructor builds the widgets, fills them from the
 * settings, then copies the jar's cookies into the tree and follows its added and removed signals.
 * Deleting cookies goes the other way: the dialog asks the jar, and single rows leave the tree
 * only when the jar reports the removal. Policy edits live in the widgets alone until closeEvent
 * writes them to the settings and has the jar reload them.
 */
#include "privacy/cookiemanager.h"

#include "addressbar/ellipselabel.h"
#include "app/application.h"
#include "app/settings.h"
#include "privacy/cookiejar.h"
#include "utils/plaintext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Kv {

namespace {

// The jar's policy is kept under this same settings group, so the name and the keys below must
// stay in step with what the jar reads.
const QString s_group = QStringLiteral("Cookie-Settings");

bool listContains(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Adds the server to `list` unless `other` holds it already: then it says
// so (`message` names the server as %1) and adds nothing.
void addServer(QWidget *parent, const QString &server, QListWidget *list, const QListWidget *other,
    const QString &title, const QString &message)
{
    // A cancelled input dialog returns an empty string too, so cancelling ends here without a
    // message.
    if (server.isEmpty())
        return;

    if (listContains(other, server)) {
        QMessageBox::information(parent, title, PlainText::toRichText(message.arg(server)));
        return;
    }
    // A server already in the target list is skipped silently; only a clash with the other list is
    // reported.
    if (!listContains(list, server))
        list->addItem(server);
}

// Returns the entries in row order, which is also the order they are saved and shown again in.
QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

EllipseLabel *valueLabel(QWidget *parent)
{
    auto *label = new EllipseLabel(parent);
    // Cookie names and values come from web sites: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The dialog deletes itself on close; the QPointer then becomes null, which tells showManager() to
// build a new one.
QPointer<CookieManager> CookieManager::s_window;

CookieManager::CookieManager()
    : QDialog(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setObjectName(QStringLiteral("cookie-manager"));
    // Creates the widgets that the rest of the constructor connects and fills, so it has to run
    // first.
    setupUI();

    connect(m_cookieTree, &QTreeWidget::currentItemChanged, this, &CookieManager::currentItemChanged);
    connect(m_removeAll, &QPushButton::clicked, this, &CookieManager::removeAll);
    connect(m_remove, &QPushButton::clicked, this, &CookieManager::remove);
    // Each tab has its own Close box and none is kept in a member, so they are found by type. Any
    // button box added to the dialog later would close it as well.
    for (QDialogButtonBox *box : findChildren<QDialogButtonBox *>())
        connect(box, &QDialogButtonBox::clicked, this, &QWidget::close);
    connect(m_search, &QLineEdit::textChanged, this, &CookieManager::filterString);
    connect(m_whiteAdd, &QPushButton::clicked, this, &CookieManager::addWhiteList);
    connect(m_whiteRemove, &QPushButton::clicked, this, &CookieManager::removeWhiteList);
    connect(m_blackAdd, &QPushButton::clicked, this, qOverload<>(&CookieManager::addBlackList));
    connect(m_blackRemove, &QPushButton::clicked, this, &CookieManager::removeBlackList);

    // With nothing stored yet, cookies are allowed, both filters and deletion on close are off,
    // and both lists are empty.
    Settings settings;
    settings.beginGroup(s_group);
    m_allowCookies->setChecked(settings.value(QStringLiteral("allowCookies"), true).toBool());
    m_filterTracking->setChecked(settings.value(QStringLiteral("filterTrackingCookies"), false).toBool());
    m_filterThirdParty->setChecked(settings.value(QStringLiteral("filterThirdPartyCookies"), false).toBool());
    m_deleteOnClose->setChecked(settings.value(QStringLiteral("deleteCookiesOnClose"), false).toBool());
    m_whiteList->addItems(settings.value(QStringLiteral("whiteList"), QStringList()).toStringList());
    m_blackList->addItems(settings.value(QStringLiteral("blackList"), QStringList()).toStringList());
    settings.endGroup();

    m_cookieTree->sortItems(0, Qt::AscendingOrder);
    m_cookieTree->setFocus();

    // The shortcut belongs to the whole dialog, not to one list, so deletePressed() has to work
    // out from the focus what to delete.
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Del")), this);
    connect(shortcut, &QShortcut::activated, this, &CookieManager::deletePressed);

    Application *app = Application::instance();
    CookieJar *jar = app ? app->cookieJar() : nullptr;
    // Without a jar the policy can still be edited and saved; the tree just stays empty.
    if (!jar)
        return;
    // From here on the signals keep the tree in step with the jar; the loop below adds what the
    // jar accepted before the dialog existed.
    connect(jar, &CookieJar::cookieAdded, this, &CookieManager::addCookie);
    connect(jar, &CookieJar::cookieRemoved, this, &CookieManager::removeCookie);
    const QVector<QNetworkCookie> cookies = jar->cookies();
    for (const QNetworkCookie &cookie : cookies)
        addCookie(cookie);
}

// Keeps to one window: a manager that is already open is brought to the front, with its unsaved
// edits and its selection as they were.
CookieManager *CookieManager::showManager()
{
    if (!s_window)
        s_window = new CookieManager;
    s_window->show();
    s_window->raise();
    s_window->activateWindow();
    return s_window;
}

void CookieManager::setupUI()
{
    setWindowTitle(tr("Cookies"));
    resize(617, 415);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto *tabs = new QTabWidget(this);
    outer->addWidget(tabs);

    // Stored cookies.
    auto *stored = new QWidget(tabs);
    auto *storedGrid = new QGridLayout(stored);
    storedGrid->addWidget(new QLabel(tr("Find:"), stored), 0, 0);
    m_search = new QLineEdit(stored);
    m_search->setPlaceholderText(tr("Search"));
    storedGrid->addWidget(m_search, 0, 1);
    storedGrid->addWidget(new QLabel(tr("These cookies are stored on your computer:"), stored), 1, 0, 1, 2);

    m_cookieTree = new QTreeWidget(stored);
    m_cookieTree->setObjectName(QStringLiteral("cookie-tree"));
    m_cookieTree->setSortingEnabled(true);
    m_cookieTree->header()->setDefaultSectionSize(220);
    m_cookieTree->setHeaderLabels({ tr("Server"), tr("Cookie name") });
    // The tree starts with one column, made before the default size was
    // set: the server column takes that size too.
    m_cookieTree->header()->resizeSection(0, m_cookieTree->header()->defaultSectionSize());
    storedGrid->addWidget(m_cookieTree, 2, 0, 1, 2);

    auto *details = new QFrame(stored);
    details->setObjectName(QStringLiteral("cookie-details"));
    details->setFrameShape(QFrame::StyledPanel);
    details->setFrameShadow(QFrame::Raised);
    auto *detailsGrid = new QGridLayout(details);
    detailsGrid->setHorizontalSpacing(6);
    detailsGrid->setVerticalSpacing(3);
    // Keeps the style's left margin and drops the other three, so the rows sit close to the frame.
    detailsGrid->setContentsMargins(detailsGrid->contentsMargins().left(), 0, 0, 0);
    m_name = valueLabel(details);
    m_value = valueLabel(details);
    m_server = valueLabel(details);
    // The path is the one value in a plain QLabel instead of an EllipseLabel, which is why
    // showCookieDetails() treats it separately.
    m_path = new QLabel(details);
    m_path->setTextFormat(Qt::PlainText);
    m_secure = valueLabel(details);
    m_expiration = valueLabel(details);
    const QList<QPair<QString, QLabel *>> rows {
        { tr("Name:"), m_name }, { tr("Value:"), m_value }, { tr("Server:"), m_server },
        { tr("Path:"), m_path }, { tr("Secure:"), m_secure }, { tr("Expiration:"), m_expiration },
    };
    for (int row = 0; row < rows.size(); ++row) {
        detailsGrid->addWidget(new QLabel(rows.at(row).first, details), row, 0);
        detailsGrid->addWidget(rows.at(row).second, row, 1);
    }
    detailsGrid->setColumnStretch(1, 1);
    storedGrid->addWidget(details, 3, 0, 1, 2);

    auto *buttonFrame = new QFrame(stored);
    buttonFrame->setFrameShape(QFrame::NoFrame);
    auto *buttonRow = new QHBoxLayout(buttonFrame);
    buttonRow->setObjectName(QStringLiteral("m_storedCookieBtnLayout"));
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_removeAll = new QPushButton(tr("Remove all cookies"), buttonFrame);
    m_remove = new QPushButton(tr("Remove cookies"), buttonFrame);
    auto *storedClose = new QDialogButtonBox(QDialogButtonBox::Close, buttonFrame);
    // Expanding lets the box take the width the two remove buttons leave over.
    storedClose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buttonRow->addWidget(m_removeAll);
    buttonRow->addWidget(m_remove);
    buttonRow->addWidget(storedClose);
    storedGrid->addWidget(buttonFrame, 4, 0, 1, 2);
    tabs->addTab(stored, tr("Stored Cookie"));

    // White and black lists.
    auto *filtering = new QWidget(tabs);
    auto *filterGrid = new QGridLayout(filtering);
    filterGrid->addWidget(new QLabel(tr("<b>Cookie whitelist</b>"), filtering), 0, 0);
    auto *whiteText = new QLabel(tr("Cookies from these servers will ALWAYS be accepted (even if you have "
                                    "disabled saving cookies)"), filtering);
    whiteText->setWordWrap(true);
    filterGrid->addWidget(whiteText, 1, 0, 1, 2);
    m_whiteList = new QListWidget(filtering);
    m_whiteList->setObjectName(QStringLiteral("cookie-whitelist"));
    filterGrid->addWidget(m_whiteList, 2, 0);
    auto *whiteButtons = new QVBoxLayout;
    whiteButtons->addStretch();
    m_whiteAdd = new QPushButton(tr("Add"), filtering);
    m_whiteRemove = new QPushButton(tr("Remove"), filtering);
    whiteButtons->addWidget(m_whiteAdd);
    whiteButtons->addWidget(m_whiteRemove);
    filterGrid->addLayout(whiteButtons, 2, 1);

    filterGrid->addWidget(new QLabel(tr("<b>Cookie blacklist</b>"), filtering), 3, 0);
    auto *blackText = new QLabel(tr("Cookies from these servers will NEVER be accepted"), filtering);
    blackText->setWordWrap(true);
    filterGrid->addWidget(blackText, 4, 0, 1, 2);
    m_blackList = new QListWidget(filtering);
    m_blackList->setObjectName(QStringLiteral("cookie-blacklist"));
    filterGrid->addWidget(m_blackList, 5, 0);
    auto *blackButtons = new QVBoxLayout;
    blackButtons->setObjectName(QStringLiteral("m_blackListBtnLayout"));
    blackButtons->addStretch();
    m_blackAdd = new QPushButton(tr("Add"), filtering);
    m_blackRemove = new QPushButton(tr("Remove"), filtering);
    blackButtons->addWidget(m_blackAdd);
    blackButtons->addWidget(m_blackRemove);
    filterGrid->addLayout(blackButtons, 5, 1);
    filterGrid->addWidget(new QDialogButtonBox(QDialogButtonBox::Close, filtering), 6, 0, 1, 2);
    tabs->addTab(filtering, tr("Cookie Filtering"));

    // Switches.
    auto *switches = new QWidget(tabs);
    auto *switchGrid = new QGridLayout(switches);
    switchGrid->addWidget(new QLabel(tr("<b>Cookie Settings</b>"), switches), 0, 0, 1, 2);
    // This spacer holds column 0 at 20 pixels, which indents the check boxes in column 1 under the
    // heading that spans both columns.
    switchGrid->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    m_allowCookies = new QCheckBox(tr("Allow storing of cookies"), switches);
    m_filterTracking = new QCheckBox(tr("Filter tracking cookies"), switches);
    m_filterThirdParty = new QCheckBox(tr("Filter 3rd party cookies"), switches);
    m_deleteOnClose = new QCheckBox(tr("Delete cookies on close"), switches);
    switchGrid->addWidget(m_allowCookies, 1, 1);
    switchGrid->addWidget(m_filterTracking, 2, 1);
    switchGrid->addWidget(m_filterThirdParty, 3, 1);
    switchGrid->addWidget(m_deleteOnClose, 4, 1);
    switchGrid->setColumnStretch(1, 1);
    // Empty row 5 takes the spare height, which keeps the check boxes at the top and the Close box
    // at the bottom.
    switchGrid->setRowStretch(5, 1);
    switchGrid->addWidget(new QDialogButtonBox(QDialogButtonBox::Close, switches), 6, 0, 1, 2,
                          Qt::AlignRight);
    tabs->addTab(switches, QStringLiteral("Settings"));

    // Puts the details into their "not selected" state; all six labels and the remove button must
    // exist by now.
    showCookieDetails(nullptr);

    // Server names read left to right in any language, so the tree and both lists keep that
    // direction in a right-to-left layout; only the tree's headings are aligned to the right.
    if (isRightToLeft()) {
        m_cookieTree->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        m_cookieTree->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        m_cookieTree->setLayoutDirection(Qt::LeftToRight);
        m_whiteList->setLayoutDirection(Qt::LeftToRight);
        m_blackList->setLayoutDirection(Qt::LeftToRight);
    }
}

// Gives the name that cookies are grouped under. ".example.com" (whole domain) and "example.com"
// (host only) both become "example.com" and so share one top-level row.
QString CookieManager::cookieDomain(const QNetworkCookie &cookie) const
{
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return domain;
}

// The hash is keyed by row, so finding a cookie walks all the entries. QNetworkCookie's equality
// covers the value and the expiration date as well as name, domain and path, so a cookie that
// differs in any of these is not found. Returns null if there is no match.
QTreeWidgetItem *CookieManager::cookieItem(const QNetworkCookie &cookie) const
{
    for (auto it = m_itemHash.constBegin(); it != m_itemHash.constEnd(); ++it) {
        if (it.value() == cookie)
            return it.key();
    }
    return nullptr;
}

void CookieManager::addCookie(const QNetworkCookie &cookie)
{
    const QString domain = cookieDomain(cookie);
    // The first cookie of a server creates its top-level row and later ones reuse it. Column 1 of
    // that row stays empty, which is how currentItemChanged() tells it from a cookie row.
    QTreeWidgetItem *domainItem = m_domainHash.value(domain);
    if (!domainItem) {
        domainItem = new QTreeWidgetItem(m_cookieTree);
        domainItem->setText(0, domain);
        domainItem->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        m_domainHash.insert(domain, domainItem);
    }

    auto *item = new QTreeWidgetItem(domainItem);
    // The dot is added for every cookie, so the row does not show whether it is host-only: both
    // "example.com" and ".example.com" appear as ".example.com". The details panel shows the
    // domain as the cookie has it.
    item->setText(0, QLatin1Char('.') + domain);
    item->setText(1, QString::fromUtf8(cookie.name()));
    // The row keeps its own copy of the cookie, which serves the details panel, the removal
    // request and the match in cookieItem().
    m_itemHash.insert(item, cookie);
}

void CookieManager::removeCookie(const QNetworkCookie &cookie)
{
    // A cookie without a row is ignored. This happens after removeAll(), which empties the tree
    // itself, when the jar then reports the removed cookies.
    QTreeWidgetItem *item = cookieItem(cookie);
    if (!item)
        return;

    // The hashes hold bare pointers, so an entry has to go before its row is deleted, and the
    // server's name must be read while its row still exists.
    m_itemHash.remove(item);
    QTreeWidgetItem *domainItem = item->parent();
    // When this is the server's last cookie, the server row goes too, and deleting it deletes the
    // cookie row with it. A server row therefore never stays behind without children.
    if (domainItem && domainItem->childCount() == 1) {
        m_domainHash.remove(domainItem->text(0));
        delete domainItem;
    } else {
        delete item;
    }
}

// Fills the details panel from the cookie, or resets it when given null. The pointer is used only
// during the call, so a caller may pass the address of a local copy.
void CookieManager::showCookieDetails(const QNetworkCookie *cookie)
{
    if (!cookie) {
        const QString none = tr("<cookie not selected>");
        for (QLabel *label : { static_cast<QLabel *>(m_name), static_cast<QLabel *>(m_value),
                               static_cast<QLabel *>(m_server), m_path, static_cast<QLabel *>(m_secure),
                               static_cast<QLabel *>(m_expiration) }) {
            // QLabel::setText() is not virtual: called through a QLabel pointer it would bypass a
            // setText() of EllipseLabel's own, so the real type is looked up first.
            if (auto *elided = qobject_cast<EllipseLabel *>(label))
                elided->setText(none);
            else
                label->setText(none);
        }
        // The plural fits a selected server row, for which remove() deletes all the cookies below
        // it; a selected cookie row gets the singular text.
        m_remove->setText(tr("Remove cookies"));
        return;
    }

    m_name->setText(QString::fromUtf8(cookie->name()));
    m_value->setText(QString::fromUtf8(cookie->value()));
    m_server->setText(cookie->domain());
    PlainText::setLabelText(m_path, cookie->path());
    m_secure->setText(cookie->isSecure() ? tr("Secure only") : tr("All connections"));
    // A session cookie has no expiration date to format, so it gets a text of its own.
    m_expiration->setText(cookie->isSessionCookie()
                              ? tr("Session cookie")
                              : cookie->expirationDate().toString(QStringLiteral("hh:mm:ss dddd d. MMMM yyyy")));
    m_remove->setText(tr("Remove cookie"));
}

// Qt passes the previously current row as the second argument, not a parent row; it is not used.
void CookieManager::currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *parent)
{
    Q_UNUSED(parent)
    if (!current)
        return;
    // Only cookie rows have a name in column 1, so an empty one is taken as a server row, which
    // has no single cookie to show.
    if (current->text(1).isEmpty()) {
        showCookieDetails(nullptr);
        return;
    }
    const QNetworkCookie cookie = m_itemHash.value(current);
    showCookieDetails(&cookie);
}

void CookieManager::remove()
{
    QTreeWidgetItem *current = m_cookieTree->currentItem();
    if (!current)
        return;

    // The cookies are copied out before the first deletion is requested, because removeCookie()
    // deletes rows, and possibly the server row, that the loop over the children would still be
    // using.
    QList<QNetworkCookie> cookies;
    // A server row always has at least one child, so a row without children is a cookie row and
    // stands for itself alone. For a server row with three cookies the list gets three entries.
    if (current->childCount() == 0) {
        if (m_itemHash.contains(current))
            cookies << m_itemHash.value(current);
    } else {
        for (int i = 0; i < current->childCount(); ++i) {
            QTreeWidgetItem *child = current->child(i);
            if (m_itemHash.contains(child))
                cookies << m_itemHash.value(child);
        }
    }

    // The rows go when the store reports the removals through the jar.
    Application *app = Application::instance();
    CookieJar *jar = app ? app->cookieJar() : nullptr;
    if (!jar)
        return;
    for (const QNetworkCookie &cookie : qAsConst(cookies))
        jar->deleteCookie(cookie);
}

void CookieManager::removeAll()
{
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, tr("Confirmation"), tr("Are you sure you want to delete all cookies on your computer?"),
        QMessageBox::Yes | QMessageBox::No);
    // Closing the question without an answer counts as No.
    if (answer != QMessageBox::Yes)
        return;

    Application *app = Application::instance();
    if (CookieJar *jar = app ? app->cookieJar() : nullptr)
        jar->deleteAllCookies();
    // Empties the view at once instead of waiting for a report per cookie. Both hashes must be
    // cleared together with the tree, since their pointers refer to the rows that clear() deletes.
    m_itemHash.clear();
    m_domainHash.clear();
    m_cookieTree->clear();
    showCookieDetails(nullptr);
}

void CookieManager::addWhiteList()
{
    const QString server = QInputDialog::getText(this, tr("Add to whitelist"), tr("Server:"));
    addServer(this, server, m_whiteList, m_blackList, tr("Already blacklisted!"),
        tr("The server \"%1\" is already in blacklist, please remove it first."));
}

void CookieManager::removeWhiteList()
{
    // Deleting a list item also takes it out of its list, and with no current item this deletes
    // null, which does nothing.
    delete m_whiteList->currentItem();
}

void CookieManager::addBlackList()
{
    addBlackList(QInputDialog::getText(this, tr("Add to blacklist"), tr("Server:")));
}

// Applies the same checks to a name passed in by code as to one typed into the dialog. Compared
// with addWhiteList() the two lists change places, so a server cannot be added to one while it is
// in the other.
void CookieManager::addBlackList(const QString &server)
{
    addServer(this, server, m_blackList, m_whiteList, tr("Already whitelisted!"),
        tr("The server \"%1\" is already in whitelist, please remove it first."));
}

void CookieManager::removeBlackList()
{
    delete m_blackList->currentItem();
}

// Acts on whichever of the three views has the focus. Cookies are deleted through the jar, list
// entries directly; with the focus elsewhere nothing is removed.
void CookieManager::deletePressed()
{
    if (m_cookieTree->hasFocus())
        remove();
    else if (m_whiteList->hasFocus())
        delete m_whiteList->currentItem();
    else if (m_blackList->hasFocus())
        delete m_blackList->currentItem();
}

// Filters by server name, not by cookie name, and hides or shows whole servers. Matches are
// expanded to show their cookies; clearing the search shows every server again, collapsed.
void CookieManager::filterString(const QString &string)
{
    const bool showAll = string.isEmpty();
    for (int i = 0; i < m_cookieTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_cookieTree->topLevelItem(i);
        if (showAll) {
            item->setHidden(false);
            item->setExpanded(false);
        } else {
            const QString text = QLatin1Char('.') + item->text(0);
            item->setHidden(!text.contains(string, Qt::CaseInsensitive));
            item->setExpanded(true);
        }
    }
}

// Escape goes through close(), so closeEvent() runs and the edits are saved; there is no way here
// to leave the dialog and discard them.
void CookieManager::keyPressEvent(QKeyEvent *event)
{
    // The dialog's own Enter handling would press a default button.
    if (event->key() == Qt::Key_Escape)
        close();
    QWidget::keyPressEvent(event);
}

// The only place where the policy is saved. Until it runs, a changed switch or list has no effect
// on which cookies the jar accepts.
void CookieManager::closeEvent(QCloseEvent *event)
{
    const QStringList white = listTexts(m_whiteList);
    const QStringList black = listTexts(m_blackList);

    Settings settings;
    settings.beginGroup(s_group);
    settings.setValue(QStringLiteral("allowCookies"), m_allowCookies->isChecked());
    settings.setValue(QStringLiteral("filterThirdPartyCookies"), m_filterThirdParty->isChecked());
    settings.setValue(QStringLiteral("filterTrackingCookies"), m_filterTracking->isChecked());
    settings.setValue(QStringLiteral("deleteCookiesOnClose"), m_deleteOnClose->isChecked());
    settings.setValue(QStringLiteral("whiteList"), white);
    settings.setValue(QStringLiteral("blackList"), black);
    settings.endGroup();

    // The jar reads its policy from the settings, so it may be told only after the new values have
    // been written. Cookies it has already accepted are not checked again by this.
    Application *app = Application::instance();
    if (CookieJar *jar = app ? app->cookieJar() : nullptr)
        jar->loadSettings();
    event->accept();
}

} // namespace Kv
