#include "app/settings.h"

#include "app/savefailure.h"
#include "app/settingsfilecheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcSettings, "kelvra.settings")

namespace Kv {

QSettings *Settings::s_settings = nullptr;
QString Settings::s_fileName;

Settings::Settings()
{
    if (s_settings && !s_settings->group().isEmpty()) {
        m_openedGroup = s_settings->group();
        s_settings->endGroup();
    }
}

Settings::~Settings()
{
    if (!s_settings)
        return;
    // A group the user of this wrapper left open is closed here (one level).
    if (!s_settings->group().isEmpty())
        s_settings->endGroup();
    if (!m_openedGroup.isEmpty())
        s_settings->beginGroup(m_openedGroup);
}

void Settings::createSettings(const QString &fileName)
{
    // Normally made once per process; a second call replaces the file in use
    // (the old object writes its pending changes as it goes).
    delete s_settings;
    s_settings = new QSettings(fileName, QSettings::IniFormat);
    s_fileName = fileName;
    // A file that starts with a UTF-8 byte-order mark (saved by an editor) is
    // read as UTF-8, but the settings object would write it back as UTF-8
    // without the mark, which the next start reads byte by byte as Latin-1.
    // Its values are read now, as UTF-8, and written in the form without a
    // mark, where every character beyond ASCII is an escape. The encoding is
    // named here: the settings object notices the mark only when it reads
    // the file itself, not when an earlier settings object of this process
    // on the same file left it in its cache of parsed files.
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly) && file.read(3) == "\xef\xbb\xbf") {
        s_settings->setIniCodec("UTF-8");
        s_settings->allKeys();
        s_settings->setIniCodec(static_cast<QTextCodec *>(nullptr));
        return;
    }
    // The settings object reads a section when a key is first asked for in
    // it, and a key given in two sections has the value read last: which
    // one depends on what was asked for first. Every section is read now,
    // in the order of their names, so that each key has the value the
    // launcher went by (SettingsFileCheck::readableValues()).
    s_settings->allKeys();
}

void Settings::createSettingsInMemory(const QString &fileName, const SettingsFileCheck &check)
{
    delete s_settings;
    // On a file that can be neither read nor made (no folder can be where
    // a device is): the settings object holds its values in memory and
    // writes nothing anywhere. On no file at all, it would try the current
    // folder.
    s_settings = new QSettings(QStringLiteral("/dev/null/settings.ini"), QSettings::IniFormat);
    s_fileName = fileName;
    const QStringList keys = check.keys();
    const QVariantHash values = check.values(keys);
    for (const QString &key : keys) {
        // A key of the file with a slash too many is never found by the
        // settings object, which asks for every key without it.
        if (key.startsWith(QLatin1Char('/')) || key.endsWith(QLatin1Char('/'))
            || key.contains(QLatin1String("//")))
            continue;
        s_settings->setValue(key, values.value(key));
    }
}

Settings::Opening Settings::openFile(
    const QString &fileName, const QString &damagedCopy, SettingsFileCheck *checked)
{
    Opening opening;
    const SettingsFileCheck check = SettingsFileCheck::checkFile(fileName);
    if (checked)
        *checked = check;
    if (check.isReadable()) {
        createSettings(fileName);
        return opening;
    }

    // The damaged file keeps its name until the mended lines have taken its
    // place whole: a second name keeps it meanwhile, or it moves aside and
    // comes back should they not.
    const bool linked
        = ::link(QFile::encodeName(fileName).constData(), QFile::encodeName(damagedCopy).constData())
        == 0;
    if (!linked) {
        QFile damaged(fileName);
        if (!damaged.rename(damagedCopy)) {
            opening.writeError = damaged.errorString();
            createSettingsInMemory(fileName, check);
            return opening;
        }
    }
    if (!SaveFailure::saveQuietly(fileName, check.mendedLines(), &opening.writeError)) {
        if (linked)
            QFile::remove(damagedCopy);
        else
            QFile::rename(damagedCopy, fileName);
        createSettingsInMemory(fileName, check);
        return opening;
    }
    opening.writeError.clear();
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(damagedCopy, QFile::ReadOwner | QFile::WriteOwner);
    opening.keptAside = damagedCopy;
    createSettings(fileName);
    return opening;
}

void Settings::syncSettings()
{
    if (!s_settings)
        return;
    s_settings->sync();
    // The settings object keeps the last complete file when a write fails.
    if (s_settings->status() == QSettings::AccessError) {
        SaveFailure::report(s_fileName,
            QCoreApplication::translate("Kv::Settings", "The file or its folder cannot be written."));
    }
}

QVariant Settings::value(const QString &key, const QVariant &defaultValue) const
{
    if (!s_settings) {
        qCWarning(lcSettings) << "Settings read before the settings file was opened:" << key;
        return defaultValue;
    }
    return s_settings->value(key, defaultValue);
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    if (!s_settings) {
        qCWarning(lcSettings) << "Settings written before the settings file was opened:" << key;
        return;
    }
    // A value the start-up check of the file would refuse would cost the
    // whole line at the next start, with a message about a damaged file.
    if (!SettingsFileCheck::acceptsValue(value)) {
        qCWarning(lcSettings) << "Not written to the settings file, as it could not be read back:"
                              << key << value.typeName();
        return;
    }
    s_settings->setValue(key, value);
}

bool Settings::contains(const QString &key) const
{
    return s_settings && s_settings->contains(key);
}

void Settings::remove(const QString &key)
{
    if (s_settings)
        s_settings->remove(key);
}

void Settings::beginGroup(const QString &prefix)
{
    if (s_settings)
        s_settings->beginGroup(prefix);
}

void Settings::endGroup()
{
    if (s_settings)
        s_settings->endGroup();
}

void Settings::sync()
{
    syncSettings();
}

} // namespace Kv
