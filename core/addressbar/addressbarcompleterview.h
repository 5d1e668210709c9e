#pragma once

#include "kelvracore_export.h"

#include <QListView>

namespace Kv {

class AddressBarCompleterDelegate;

// The one completion list shared by every address bar, shown as a popup
// under the bar that asked for it. While visible it watches every event of
// the application, so it sees the bar's keys first and closes on clicks
// outside, focus loss and moves of the bar's window.
class KELVRA_CORE_EXPORT AddressBarCompleterView : public QListView
{
    Q_OBJECT

public:
    AddressBarCompleterView();

    void setOriginalText(const QString &text);
    AddressBarCompleterDelegate *delegate() const { return m_delegate; }

Q_SIGNALS:
    void closed();
    void indexActivated(const QModelIndex &index);
    void indexCtrlActivated(const QModelIndex &index);
    void indexShiftActivated(const QModelIndex &index);
    void indexDeleteRequested(const QModelIndex &index);

public Q_SLOTS:
    // Hides the list; not QWidget::close().
    void close();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool keyPressed(QObject *object, QKeyEvent *event);
    bool isVisitRow(const QModelIndex &index) const;
    QModelIndex visitRow() const;
    QWidget *focusProxyWindow() const;

    AddressBarCompleterDelegate *m_delegate;
};

} // namespace Kv
