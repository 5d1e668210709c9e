#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// The warnings of one logging category while the object lives, for a check
// that something is reported, or that nothing is. Every message still goes
// on to the handler before it (the test log). One at a time.
class WarningLog
{
public:
    explicit WarningLog(const char *category)
        : m_category(category)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }

    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    QStringList messages() const
    {
        QMutexLocker locker(&m_mutex);
        return m_messages;
    }

private:
    // Messages may come from any thread.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        WarningLog *log = s_current;
        if (log && type == QtWarningMsg && context.category
            && qstrcmp(context.category, log->m_category) == 0) {
            QMutexLocker locker(&log->m_mutex);
            log->m_messages.append(text);
        }
        if (log && log->m_previous)
            log->m_previous(type, context, text);
    }

    static inline WarningLog *s_current = nullptr;
    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
};
