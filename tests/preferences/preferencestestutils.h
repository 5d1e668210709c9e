#pragma once

#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"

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
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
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
};

// The child widget of that kind whose text() is text, or null.
template<typename W> W *withText(QWidget *parent, const QString &text)
{
    const QList<W *> widgets = parent->findChildren<W *>();
    for (W *widget : widgets) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

// What the next start does to the settings: the start-up check runs over the
// file as it is on disk, and a fresh settings object reads what it kept.
inline void readSettingsAsAtNextStart()
{
    const QString path = Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini");
    Kv::Settings::syncSettings();
    Kv::Application::openSettingsFile(path);
}
