#include "app/autosaver.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QTimerEvent>

namespace {
Q_LOGGING_CATEGORY(lcAutoSaver, "kelvra.autosaver")
}

namespace Kv {

AutoSaver::AutoSaver(QObject *parent)
    : QObject(parent)
{
}

AutoSaver::~AutoSaver()
{
    if (m_timer.isActive()) {
        // The owner is already half destroyed here, so calling its "save"
        // is not an option.
        qCWarning(lcAutoSaver, "AutoSave: still active when destroyed, change not saved");
        m_timer.stop();
    }
}

void AutoSaver::changeOccurred()
{
    if (!m_firstChange.isValid())
        m_firstChange.start();

    if (m_firstChange.elapsed() > m_maxWait)
        saveIfNeccessary();
    else
        m_timer.start(m_saveDelay, this);
}

void AutoSaver::saveIfNeccessary()
{
    if (!m_timer.isActive())
        return;

    // Back to idle before "save" runs, so that a change made while saving
    // starts a new pending period.
    m_timer.stop();
    m_firstChange.invalidate();

    if (!QMetaObject::invokeMethod(parent(), "save", Qt::DirectConnection))
        qCWarning(lcAutoSaver, "AutoSaver: error invoking the parent slot for save");
}

void AutoSaver::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        saveIfNeccessary();
    else
        QObject::timerEvent(event);
}

} // namespace Kv
