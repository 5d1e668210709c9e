#pragma once

#include "kelvracore_export.h"

#include <QMetaObject>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace Kv {

class AddressBar;
class AddressBarCompleterModel;
class AddressBarCompleterView;
class TabWidget;

// The completion of one address bar. Every edit starts a refresh job; a
// job's rows are shown in the shared list under the bar unless a newer
// result is already shown, the job was cancelled, or the user closed the
// list by a choice. The user's choices come back to the bar as signals, or
// open a new tab, a new window, switch to an open tab or delete a row from
// the history.
class KELVRA_CORE_EXPORT AddressBarCompleter : public QObject
{
    Q_OBJECT

public:
    explicit AddressBarCompleter(QObject *parent = nullptr);
    ~AddressBarCompleter() override;

    void setTabWidget(TabWidget *tabWidget);
    void setAddressBar(AddressBar *addressBar);

    void closePopup();
    void showPopup();
    void adjustPopupSize();
    void switchToTab(TabWidget *tabWidget, int index);
    void loadString(const QString &text);

    // The list and its rows, shared by every address bar.
    static AddressBarCompleterModel *model() { return s_model; }
    static AddressBarCompleterView *view() { return s_view; }

Q_SIGNALS:
    void showCompletion(const QString &completion, bool completeDomain);
    void showDomainCompletion(const QString &completion);
    void loadCompletion();
    void clearCompletion();
    void popupClosed();
    void cancelRefreshJob();

public Q_SLOTS:
    void complete(const QString &string);
    void showMostVisited();

private Q_SLOTS:
    void refreshJobFinished();
    void slotPopupClosed();
    void addSuggestions(const QStringList &suggestions);
    void currentChanged(const QModelIndex &index);
    void indexActivated(const QModelIndex &index);
    void indexCtrlActivated(const QModelIndex &index);
    void indexShiftActivated(const QModelIndex &index);
    void indexDeleteRequested(const QModelIndex &index);

private:
    void closeView();
    QString currentBarText() const;

    QPointer<TabWidget> m_tabWidget;
    QPointer<AddressBar> m_addressBar;
    // The same bar as a plain widget. The completer is the bar's child and
    // is destroyed in the widget part of the bar's destructor, when the bar
    // is no longer an AddressBar: the destructor only looks at it this way.
    QPointer<QWidget> m_addressBarWidget;
    QString m_originalText;
    QStringList m_suggestions;
    QString m_suggestionsTerm;
    qint64 m_lastRefreshTimestamp = 0;
    bool m_popupClosed = false;
    bool m_ignoreCurrentChanged = false;
    QVector<QMetaObject::Connection> m_viewConnections;

    static AddressBarCompleterModel *s_model;
    static AddressBarCompleterView *s_view;
};

} // namespace Kv
