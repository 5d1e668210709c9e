#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// What a person cannot reach of a dialog: the class names of its buttons and
// fields that are hidden or lie outside it, in part or whole.
inline QStringList controlsOutOfReach(const QDialog *dialog)
{
    QList<QWidget *> controls;
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        controls << button;
    for (QLineEdit *field : dialog->findChildren<QLineEdit *>())
        controls << field;
    QStringList outOfReach;
    for (QWidget *control : qAsConst(controls)) {
        if (!control->isVisible()
            || !dialog->rect().contains(
                QRect(control->mapTo(dialog, QPoint(0, 0)), control->size()))) {
            outOfReach << QString::fromLatin1(control->metaObject()->className());
        }
    }
    return outOfReach;
}

// "WxH at X,Y on a screen of WxH", for a check that a box lies on its screen.
inline QString placeOnScreen(const QRect &box, const QRect &screen)
{
    return QStringLiteral("%1x%2 at %3,%4 on a screen of %5x%6")
        .arg(box.width())
        .arg(box.height())
        .arg(box.x())
        .arg(box.y())
        .arg(screen.width())
        .arg(screen.height());
}
