#pragma once

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <QStringList>

// Notes the class of every widget given to one of the watched objects, as
// while they are on their way out, when nothing should be built into them.
class ChildWatch : public QObject
{
public:
    explicit ChildWatch(const QSet<QObject *> &watched)
        : m_watched(watched)
    {
        qApp->installEventFilter(this);
    }

    QStringList built;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared by address only: the receiver may be half destroyed.
        if (event->type() == QEvent::ChildAdded && m_watched.contains(watched)) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                built.append(QString::fromLatin1(child->metaObject()->className()));
        }
        return false;
    }

private:
    QSet<QObject *> m_watched;
};
