/*
 * Checks that a failed save is told to the user once for each file, in a message box that does not
 * stop the program, and that a worker thread may report one too. SaveFailure is a single shared
 * object that remembers the files already reported, so each test uses file names of its own. The
 * tests watch its reported signal and look for the boxes among the open top-level windows.
 */
#include "app/savefailure.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using Kv::SaveFailure;

// The message that tells the user a file could not be saved.
class SaveFailureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toldOncePerFileWithoutBlocking();
    void reportFromAnotherThread();

private:
    static QList<QMessageBox *> messages();
};

// Finds the boxes by object name, since nothing hands out a pointer to them, and skips those
// already hidden.
QList<QMessageBox *> SaveFailureTest::messages()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->objectName() == QLatin1String("saveFailureMessage") && box->isVisible())
            boxes << box;
    }
    return boxes;
}

void SaveFailureTest::toldOncePerFileWithoutBlocking()
{
    QSignalSpy reported(SaveFailure::instance(), &SaveFailure::reported);
    // A file name is outside text: markup in it stays as it is.
    const QString file = QStringLiteral("/profile/<b>bookmarks</b>.json");
    SaveFailure::report(file, QStringLiteral("No space left on device"));
    SaveFailure::report(file, QStringLiteral("No space left on device"));

    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), file);
    QVERIFY(SaveFailure::instance()->wasReported(file));
    QList<QMessageBox *> boxes = messages();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(box->text().contains(file));
    QVERIFY(box->text().contains(QLatin1String("No space left on device")));

    // Another file is a message of its own.
    SaveFailure::report(QStringLiteral("/profile/session.dat"), QStringLiteral("Read-only"));
    QCOMPARE(reported.count(), 2);
    QCOMPARE(messages().size(), 2);

    for (QMessageBox *open : messages()) {
        // The spy has to exist before the close. Waiting for the deletion keeps this box out of
        // the next test's count.
        QSignalSpy destroyed(open, &QObject::destroyed);
        open->close();
        QVERIFY(waitForSignalCount(destroyed, 1));
    }
}

void SaveFailureTest::reportFromAnotherThread()
{
    QSignalSpy reported(SaveFailure::instance(), &SaveFailure::reported);
    const QString file = QStringLiteral("/profile/browsedata.db");
    // The name is captured by value because the lambda runs on another thread.
    QThread *worker = QThread::create([file] { SaveFailure::report(file, QStringLiteral("full")); });
    worker->start();
    // Waiting here runs the event loop, so a report passed on to this thread can arrive.
    QVERIFY(waitForSignalCount(reported, 1));
    QCOMPARE(reported.at(0).at(0).toString(), file);
    QCOMPARE(messages().size(), 1);
    // A QThread must have finished before it is deleted.
    worker->wait();
    delete worker;
    messages().first()->close();
}

KV_TEST_MAIN(SaveFailureTest)
#include "tst_savefailure.moc"
