#pragma once

#include "kelvracore_export.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>

namespace Kv {

// Delays and merges the saves of an object whose state changes often. The
// owner makes the auto-saver its child, reports every change through
// changeOccurred() and provides a slot (or invokable method) named "save".
// "save" runs a short while after the last change, but a stream of changes
// never keeps it waiting longer than the longest wait.
//
// A pending change is lost when the auto-saver dies, so owners call
// saveIfNeccessary() in their own destructors.
class KELVRA_CORE_EXPORT AutoSaver : public QObject
{
    Q_OBJECT

public:
    explicit AutoSaver(QObject *parent);
    ~AutoSaver() override;

    // Saves at once when a change is pending; does nothing otherwise.
    void saveIfNeccessary();

public Q_SLOTS:
    void changeOccurred();

protected:
    void timerEvent(QTimerEvent *event) override;

    // The delays are fixed for the browser; tests shorten them so that they
    // need not wait for many seconds.
    void setSaveDelay(int msec) { m_saveDelay = msec; }
    void setMaxWait(int msec) { m_maxWait = msec; }

private:
    int m_saveDelay = 3000;
    int m_maxWait = 15000;
    // Active exactly while a change is pending.
    QBasicTimer m_timer;
    // Invalid while no change is pending.
    QElapsedTimer m_firstChange;
};

} // namespace Kv
