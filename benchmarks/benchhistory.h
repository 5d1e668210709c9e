#pragma once

#include "app/sqldatabase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

// Synthetic history for the benchmark programs: words and titles made of
// syllables, and a temporary copy of the browsing-data database to hold them.

// A word of the given number of syllables.
inline QString syllableWord(QRandomGenerator &random, int syllables)
{
    static const char *const s_syllables[]
        = { "ka", "lo", "mi", "ne", "ra", "to", "su", "vi", "de", "an", "or", "el", "ex", "ba",
              "co", "pe", "ti", "gu", "fa", "ho", "ju", "we", "za", "qu", "ly", "sto", "mar", "ket",
              "new", "son", "line", "web", "mob", "ile", "shop", "news", "blog", "wiki" };
    const int count = int(sizeof(s_syllables) / sizeof(s_syllables[0]));
    QString text;
    for (int i = 0; i < syllables; ++i)
        text += QLatin1String(s_syllables[random.bounded(count)]);
    return text;
}

// A page title of two to six capitalised words.
inline QString syllableTitle(QRandomGenerator &random)
{
    QStringList titleWords;
    for (int w = 0, n = 2 + random.bounded(5); w < n; ++w) {
        QString part = syllableWord(random, 1 + random.bounded(3));
        part[0] = part.at(0).toUpper();
        titleWords.append(part);
    }
    return titleWords.join(QLatin1Char(' '));
}

// Copies the empty browsing-data database into the folder and makes it the
// database of the process; false, with a word on stderr, when it cannot.
inline bool openTemporaryDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("browsedata.db"));
    if (!dir.isValid() || !QFile::copy(QStringLiteral(":/data/browsedata.db"), path)) {
        std::fprintf(stderr, "cannot make the temporary profile database\n");
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return false;
    }
    Kv::SqlDatabase::instance()->setDatabase(db);
    return true;
}
