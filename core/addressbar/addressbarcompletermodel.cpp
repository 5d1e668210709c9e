/*
 * Builds the SQL for address-bar completion and turns finished rows into what the popup shows. The
 * static query functions at most prepare and bind, so the caller has to run exec() itself. Rows
 * come in through setCompletions() or addCompletions(), which give each one an icon and an
 * open-tab mark before the model takes ownership of it. The mark is a snapshot:
 * refreshTabPositions() has to be called to bring it up to date after tabs open, close or move.
 */
#include "addressbar/addressbarcompletermodel.h"

#include "app/application.h"
#include "app/sqldatabase.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include <QPixmap>
#include <QSqlDatabase>

namespace Kv {

QString AddressBarCompleterModel::escapedForLike(QString text)
{
    // The backslash has to go first: done later, it would double the backslashes that escape the
    // other two. Typed 50%_a becomes 50\%\_a.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return text;
}

AddressBarCompleterModel::AddressBarCompleterModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

QSqlQuery AddressBarCompleterModel::createHistoryQuery(
    const QString &searchString, int limit, bool exactMatch)
{
    // Typing "foo bar" gives two words, and a row needs both, each in its title or its url. An
    // exact match keeps the string whole, spaces included.
    const QStringList words = exactMatch ? QStringList { searchString }
                                         : searchString.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    QString statement = QStringLiteral("SELECT id, url, title, count FROM history WHERE ");
    if (exactMatch) {
        statement += QLatin1String("title LIKE ? ESCAPE '\\' OR url LIKE ? ESCAPE '\\' ");
    } else {
        for (int i = 0; i < words.size(); ++i) {
            statement += QLatin1String("(title LIKE ? ESCAPE '\\' OR url LIKE ? ESCAPE '\\') ");
            if (i + 1 < words.size())
                statement += QLatin1String("AND ");
        }
    }
    statement += QLatin1String("ORDER BY date DESC LIMIT ?");

    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(statement);
    // Each word binds two patterns, in placeholder order, and the limit comes last: two words make
    // five bound values.
    for (const QString &word : words) {
        const QString pattern = QLatin1Char('%') + escapedForLike(word) + QLatin1Char('%');
        query.addBindValue(pattern);
        query.addBindValue(pattern);
    }
    query.addBindValue(limit);
    return query;
}

QSqlQuery AddressBarCompleterModel::createDomainQuery(const QString &text, int recentRows)
{
    QSqlQuery query(SqlDatabase::instance()->database());
    if (text.isEmpty() || text == QLatin1String("www."))
        return query;

    // A "w" may be the start of "www.": such text completes only to hosts
    // written without it.
    const bool strip = text.startsWith(QLatin1Char('w')) && !text.startsWith(QLatin1String("www."));
    const QString like = QStringLiteral("url LIKE ? ESCAPE '\\'");
    const QString notLike = QStringLiteral("url NOT LIKE ? ESCAPE '\\'");

    // The inner LIMIT cuts the history before the filter runs, so a match older than those rows is
    // not found. The inner select carries date along because the outer ORDER BY needs it.
    QString statement = recentRows > 0
        ? QStringLiteral("SELECT url FROM (SELECT url, date FROM history ORDER BY date DESC "
                         "LIMIT %1) WHERE ")
              .arg(recentRows)
        : QStringLiteral("SELECT url FROM history WHERE ");
    if (strip)
        statement += notLike + QLatin1String(" AND ") + notLike + QLatin1String(" AND ");
    else
        statement += like + QLatin1String(" OR ") + like + QLatin1String(" OR ");
    // AND binds tighter than OR, so without the parentheses the second address pattern would get
    // past the two NOT LIKE tests.
    statement += QLatin1Char('(') + like + QLatin1String(" OR ") + like
        + QLatin1String(") ORDER BY date DESC LIMIT 1");

    const QString escaped = escapedForLike(text) + QLatin1Char('%');
    query.prepare(statement);
    if (strip) {
        query.addBindValue(QStringLiteral("http://www.%"));
        query.addBindValue(QStringLiteral("https://www.%"));
        query.addBindValue(QString(QLatin1String("http://") + escaped));
        query.addBindValue(QString(QLatin1String("https://") + escaped));
    } else {
        query.addBindValue(QString(QLatin1String("http://") + escaped));
        query.addBindValue(QString(QLatin1String("https://") + escaped));
        query.addBindValue(QString(QLatin1String("http://www.") + escaped));
        query.addBindValue(QString(QLatin1String("https://www.") + escaped));
    }
    return query;
}

void AddressBarCompleterModel::setCompletions(const QList<QStandardItem *> &items)
{
    // clear() deletes the items already in the model, so the new list must not contain any of
    // them, such as pointers got from suggestionItems().
    clear();
    addCompletions(items);
}

void AddressBarCompleterModel::addCompletions(const QList<QStandardItem *> &items)
{
    for (QStandardItem *item : items) {
        // Icons are made here and not in the worker because a QPixmap belongs to the GUI thread.
        const QImage image = item->data(FaviconImageRole).value<QImage>();
        QIcon icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
        setTabPosition(item);
        if (icon.isNull())
            icon = Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"));
        item->setIcon(icon);
        appendRow(item);
    }
}

void AddressBarCompleterModel::setTabPosition(QStandardItem *item) const
{
    Q_ASSERT(item);
    // Cleared first, so a row whose tab has since been closed does not keep an old widget pointer
    // and index.
    item->setData(QVariant::fromValue<void *>(nullptr), OpenTabWidgetRole);
    item->setData(-1, OpenTabIndexRole);

    const Application *app = Application::instance();
    const QUrl url = item->data(UrlRole).toUrl();
    if (!app || url.isEmpty())
        return;

    // The first open tab in window, tab-space and tab order marks the row.
    for (BrowserWindow *window : app->windows()) {
        TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
        for (int space = 0; grid && space < grid->count(); ++space) {
            TabWidget *tabWidget = grid->tabWidget(space);
            if (!tabWidget)
                continue;
            const QList<WebTab *> tabs = tabWidget->allTabs(true);
            for (int i = 0; i < tabs.size(); ++i) {
                // Whole URLs are compared, so another query or fragment counts as another page.
                // The index counts within this one tab widget and means nothing without
                // OpenTabWidgetRole.
                if (tabs.at(i)->url() == url) {
                    item->setData(QVariant::fromValue<void *>(tabWidget), OpenTabWidgetRole);
                    item->setData(i, OpenTabIndexRole);
                    return;
                }
            }
        }
    }
}

QList<QStandardItem *> AddressBarCompleterModel::suggestionItems() const
{
    QList<QStandardItem *> items;
    for (int row = 0; row < rowCount(); ++row) {
        QStandardItem *current = item(row);
        if (current && current->data(SearchSuggestionRole).toBool())
            items.append(current);
    }
    return items;
}

void AddressBarCompleterModel::refreshTabPositions() const
{
    for (int row = 0; row < rowCount(); ++row)
        setTabPosition(item(row));
}

} // namespace Kv
