#pragma once

#include "window/rootfloatingbutton.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>

// Picks an entry of the root floating button's "Patterns" menu while its
// context menu runs.
inline void choosePattern(Kv::RootFloatingButton *root, const QString &text)
{
    QTimer::singleShot(0, root, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QMenu *patterns = menu->actions().first()->menu();
        QVERIFY(patterns);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Patterns"));
        for (QAction *action : patterns->actions()) {
            if (action->text() == text)
                action->trigger();
        }
        menu->close();
    });
    root->showMenu(QPoint(5, 5));
}
