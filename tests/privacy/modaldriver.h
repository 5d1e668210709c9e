#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <functional>

// Plays the user in front of modal dialogs: every modal widget that comes up
// is logged and handed to the next expected step, which must name its class.
// A modal widget that nobody expects is logged as "unexpected" and closed, so
// a test never hangs on it.
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::check);
        m_timer.start(20);
    }

    void expect(const char *className, Action action)
    {
        m_steps.enqueue({ QByteArray(className), std::move(action) });
    }

    // Every expected step came and its action has returned.
    bool done() const { return m_steps.isEmpty() && m_running == 0; }
    void clear()
    {
        m_steps.clear();
        log.clear();
    }

    // "box:<title>:<text>" for message boxes, the class name for other dialogs.
    QStringList log;

    // Common answers.
    static Action press(QMessageBox::StandardButton which)
    {
        return [which](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (QAbstractButton *button = box ? box->button(which) : nullptr)
                button->click();
        };
    }
    static Action reject()
    {
        return [](QWidget *widget) {
            if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialog->reject();
        };
    }
    // Fills the visible password fields in order and presses OK.
    static Action type(const QStringList &texts)
    {
        return [texts](QWidget *widget) {
            int i = 0;
            for (QLineEdit *edit : widget->findChildren<QLineEdit *>()) {
                if (edit->isVisible() && i < texts.size())
                    edit->setText(texts.at(i++));
            }
            for (QDialogButtonBox *box : widget->findChildren<QDialogButtonBox *>()) {
                if (box->isVisible() && box->button(QDialogButtonBox::Ok)) {
                    box->button(QDialogButtonBox::Ok)->click();
                    return;
                }
            }
        };
    }

private:
    struct Step
    {
        QByteArray className;
        Action action;
    };

    void check()
    {
        QWidget *widget = QApplication::activeModalWidget();
        if (!widget || !widget->isVisible() || m_busy)
            return;
        QString entry = QString::fromLatin1(widget->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            entry = QStringLiteral("box:%1:%2").arg(box->windowTitle(), box->text());

        if (!m_steps.isEmpty() && widget->inherits(m_steps.head().className.constData())) {
            log << entry;
            const Step step = m_steps.dequeue();
            // Acted on from the event loop, so that a dialog the action opens
            // is seen by the next check.
            m_busy = true;
            ++m_running;
            QPointer<QWidget> target(widget);
            QTimer::singleShot(0, this, [this, target, step] {
                m_busy = false;
                if (target)
                    step.action(target);
                --m_running;
            });
        } else {
            // The dialog under a box that just closed is the active modal
            // widget for a moment, until the next one comes up.
            if (m_stray != widget) {
                m_stray = widget;
                m_straySince.start();
                return;
            }
            if (m_straySince.elapsed() < 1000)
                return;
            m_stray = nullptr;
            log << QStringLiteral("unexpected ") + entry;
            if (auto *box = qobject_cast<QMessageBox *>(widget)) {
                QAbstractButton *escape = box->escapeButton();
                if (escape)
                    escape->click();
                else
                    box->close();
            } else if (auto *dialog = qobject_cast<QDialog *>(widget)) {
                dialog->reject();
            } else {
                widget->close();
            }
        }
    }

    QTimer m_timer;
    QQueue<Step> m_steps;
    bool m_busy = false;
    int m_running = 0;
    QPointer<QWidget> m_stray;
    QElapsedTimer m_straySince;
};
