#include "app/savefailure.h"

#include "app/application.h"
#include "app/datapaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

Q_LOGGING_CATEGORY(lcSaveFailure, "kelvra.savefailure")

namespace Kv {

SaveFailure::SaveFailure() = default;

SaveFailure *SaveFailure::instance()
{
    static QPointer<SaveFailure> s_instance;
    static QBasicMutex s_mutex;
    QMutexLocker locker(&s_mutex);
    if (!s_instance && QCoreApplication::instance()) {
        s_instance = new SaveFailure;
        s_instance->moveToThread(QCoreApplication::instance()->thread());
        // Goes with the application object.
        s_instance->setParent(QCoreApplication::instance());
    }
    return s_instance;
}

void SaveFailure::report(const QString &file, const QString &reason)
{
    qCWarning(lcSaveFailure).noquote()
        << "Cannot save" << QDir::toNativeSeparators(file) << "-" << reason;
    SaveFailure *self = instance();
    if (!self)
        return;
    if (QThread::currentThread() != self->thread()) {
        QMetaObject::invokeMethod(
            self, [self, file, reason] { self->tell(file, reason); }, Qt::QueuedConnection);
        return;
    }
    self->tell(file, reason);
}

bool SaveFailure::save(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (saveQuietly(path, bytes, &error))
        return true;
    report(path, error);
    return false;
}

bool SaveFailure::saveQuietly(const QString &path, const QByteArray &bytes, QString *error)
{
    // The save file holds small writes back until the commit, which would
    // take a failure to write them out at the end for success and swap an
    // empty file in: they are flushed first.
    // A new file of a profile is its owner's alone, whatever the file-mode
    // mask; a file that is there keeps its permissions (the save file takes
    // them over).
    const bool ownerOnly = !QFileInfo::exists(path) && DataPaths::isInProfiles(path);
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly)
        && (!ownerOnly || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        && file.write(bytes) == bytes.size() && file.flush() && file.commit();
    if (!saved && error)
        *error = file.errorString();
    return saved;
}

bool SaveFailure::wasReported(const QString &file) const
{
    return m_reported.contains(file);
}

void SaveFailure::tell(const QString &file, const QString &reason)
{
    if (m_reported.contains(file))
        return;
    // Nobody would see a message while the program goes: the log has it.
    Application *app = Application::instance();
    if (QCoreApplication::closingDown() || (app && app->isClosing()))
        return;
    m_reported.insert(file);
    emit reported(file, reason);

    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The path and the reason come from outside: shown as plain text.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Could not save a file"),
        tr("Kelvra could not save the file\n%1\n\n%2\n\nThe last copy that was saved is kept. "
           "Free some space or make the folder writable so that later changes can be saved.")
            .arg(QDir::toNativeSeparators(file), reason),
        QMessageBox::Ok, QApplication::activeWindow());
    box->setObjectName(QStringLiteral("saveFailureMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace Kv
