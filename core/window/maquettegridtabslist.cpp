/*
 * Edits one tab space of a template as a list of entries, whose title and address live in item
 * roles apart from the displayed text. tabsSpace() turns the entries back into a record, starting
 * from the saved tab the manager holds for an entry, if there is one. Adding, deleting and
 * dropping end in a call to the manager, which either arms its delayed save or removes a list that
 * has run empty. The manager pointer is used without a check, so the manager must outlive the use
 * of its lists.
 */
#include "window/maquettegridtabslist.h"

#include "app/application.h"
#include "window/maquettegridmanager.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace Kv {

MaquetteGridTabsList::MaquetteGridTabsList(MaquetteGridManager *manager, QWidget *parent)
    : QListWidget(parent)
    , m_manager(manager)
    , m_deleteButton(new QPushButton(QStringLiteral("X"), this))
    , m_addButton(new QPushButton(QStringLiteral("+"), this))
{
    setObjectName(QStringLiteral("maquettegrid-tabslist"));
    m_deleteButton->setObjectName(QStringLiteral("maquettegrid-tabslist-btn-delete-tabsspace"));
    m_deleteButton->setToolTip(tr("Remove the selected tab"));
    m_deleteButton->hide();
    m_addButton->setObjectName(QStringLiteral("maquettegrid-tabslist-btn-addtab"));
    m_addButton->setToolTip(tr("Add a tab"));
    m_addButton->hide();

    setMinimumSize(218, 218);
    setAcceptDrops(true);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::MoveAction);
    // DragDrop lets entries travel between lists; InternalMove would confine each entry to its own
    // list. Together with the default move action, a plain drag takes the entry along instead of
    // copying it.
    setDragDropMode(QAbstractItemView::DragDrop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    connect(m_deleteButton, &QPushButton::clicked, this, &MaquetteGridTabsList::deleteItem);
    connect(m_addButton, &QPushButton::clicked, this, &MaquetteGridTabsList::addTab);
}

QString MaquetteGridTabsList::entryText(const QString &title, const QString &url)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a title containing "%2" would have the address put inside it.
    return QStringLiteral("%1 (%2)").arg(WebTab::SavedTab::shownTitle(title), url);
}

QListWidgetItem *MaquetteGridTabsList::addNewEntry()
{
    const QString title = WebTab::SavedTab::newTabTitle();
    const QString url = QStringLiteral("https://");
    // Passing the list as parent already appends the entry, so no addItem() call follows. No
    // TabRole is set, which marks the entry as made in the editor, without a saved tab behind it.
    auto *entry = new QListWidgetItem(
        Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other")),
        entryText(title, url), this);
    entry->setData(TitleRole, title);
    entry->setData(UrlRole, QUrl(url));
    return entry;
}

TabsSpaceSplitter::SavedTabsSpace MaquetteGridTabsList::tabsSpace() const
{
    TabsSpaceSplitter::SavedTabsSpace record;
    record.homeUrl = m_homeUrl;

    // Rows are read from top to bottom, so the order reached by dragging becomes the tab order of
    // the record.
    for (int i = 0; i < count(); ++i) {
        const QListWidgetItem *entry = item(i);
        // Start from the tab the entry was made from, so that what the editor
        // does not show (history, pin, zoom, session data) survives an edit.
        WebTab::SavedTab tab;
        if (const WebTab::SavedTab *original = m_manager->originalTab(entry))
            tab = *original;
        const QUrl url = entry->data(UrlRole).toUrl();
        if (url != tab.url)
            tab.history.clear(); // the history would bring back the old page
        tab.url = url;
        tab.title = entry->data(TitleRole).toString();
        tab.icon = entry->icon();
        // Entries move between lists, so tree positions no longer hold.
        tab.parentTab = -1;
        tab.childTabs.clear();
        if (tab.isValide())
            record.tabs.append(tab);
    }

    // Entries that are not valid were skipped, so index 0 means the first tab kept, not
    // necessarily row 0. With nothing kept, currentTab stays at the record's default.
    if (!record.tabs.isEmpty())
        record.currentTab = 0;
    return record;
}

void MaquetteGridTabsList::addTab()
{
    addNewEntry();
    m_manager->reportChange();
}

void MaquetteGridTabsList::deleteItem()
{
    QListWidgetItem *entry = currentItem();
    if (!entry)
        return;
    // Deleting an item also takes it out of its list, so count() below is already the new number.
    // Deleting the only entry gives 0 and hands the whole list to the manager; deleting one of
    // three gives 2 and just reports a change.
    delete entry;
    if (count() == 0)
        m_manager->removeTabsSpace(this);
    else
        m_manager->reportChange();
}

void MaquetteGridTabsList::keyPressEvent(QKeyEvent *event)
{
    // Both keys are consumed even when no entry is current, so they do not reach the base class.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && model()) {
        deleteItem();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void MaquetteGridTabsList::placeButtons()
{
    // Sized before placing: a button takes its own size only when first
    // shown, which would leave it short of the right edge.
    m_deleteButton->adjustSize();
    m_addButton->adjustSize();
    // Both buttons sit flush with the right edge, the add button directly below the delete button.
    // In a list 218 wide, a button 24 wide goes to x = 194.
    m_deleteButton->move(width() - m_deleteButton->width(), 0);
    m_addButton->move(width() - m_addButton->width(), m_deleteButton->height());
}

void MaquetteGridTabsList::enterEvent(QEvent *event)
{
    placeButtons();
    m_deleteButton->show();
    m_addButton->show();
    // The buttons are children of the list itself and share that level with its viewport, so they
    // have to be on top to be seen and clicked. Moving the pointer onto one sends the list no
    // leave event, which keeps them shown.
    m_deleteButton->raise();
    m_addButton->raise();
    QListWidget::enterEvent(event);
}

void MaquetteGridTabsList::leaveEvent(QEvent *event)
{
    placeButtons();
    m_deleteButton->hide();
    m_addButton->hide();
    QListWidget::leaveEvent(event);
}

void MaquetteGridTabsList::dropEvent(QDropEvent *event)
{
    if (event->dropAction() == Qt::IgnoreAction) {
        event->ignore();
        return;
    }

    auto *source = qobject_cast<MaquetteGridTabsList *>(event->source());
    // Only another list of the same editor counts here. A drag from elsewhere gives a null source
    // or one the manager does not own, and no list is removed for it.
    const bool fromOther = source && source != this && m_manager->ownsTabsList(source);
    // Taken before the drop is handled: a source holding 1 entry has none left after giving it
    // away, while one holding 2 stays.
    const bool emptiesSource = fromOther && source->count() == 1;

    // The dragged data includes the item's roles, so title, address and the key of the saved tab
    // arrive in this list with the entry.
    QListWidget::dropEvent(event);
    m_manager->reportChange();

    // The drag that started in the source list is still running: the list
    // goes once it has finished.
    if (emptiesSource && event->isAccepted())
        m_manager->removeTabsSpace(source);
}

} // namespace Kv
