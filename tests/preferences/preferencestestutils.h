#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// Answers every message box that opens while it lives (with OK, else its
// escape button) and keeps their titles, so that code showing a modal box
// can run in a test.
class MessageBoxAnswerer : public QObject
{
public:
    MessageBoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows) {
                auto *box = qobject_cast<QMessageBox *>(window);
                if (!box || !box->isVisible() || m_answered.contains(box))
                    continue;
                m_answered.append(box);
                titles.append(box->windowTitle());
                texts.append(box->text());
                if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->reject();
            }
        });
        m_timer.start(20);
    }

    QStringList titles;
    QStringList texts;

private:
    QTimer m_timer;
    QList<QMessageBox *> m_answered;
};

// The child widget of that kind whose text() is text, or null.
template<typename W>
W *withText(QWidget *parent, const QString &text)
{
    const QList<W *> widgets = parent->findChildren<W *>();
    for (W *widget : widgets) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}
