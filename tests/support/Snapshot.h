// What a test compares with before to prove that a write left everything as it was: every row
// of every table of a database, and every entry of a folder with a digest of its bytes.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <functional>

#include "fb/Fb.h"

namespace testsupport {

// "TABLE:col|col|..." for every row of every user table, tables by name and rows sorted.
inline QStringList databaseRows(const fb::ConnectParams& params)
{
    QStringList out;
    fb::Database db;
    db.attach(params);
    {
        fb::Transaction tr(db);
        QStringList tables;
        fb::Query t(tr, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                       "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
        t.execute();
        while (t.next())
            tables << t.text(0);
        for (const QString& table : tables) {
            QStringList rows;
            fb::Query q(tr, QStringLiteral("select * from %1").arg(table));
            q.execute();
            while (q.next()) {
                QStringList cols;
                for (int i = 0; i < q.columnCount(); ++i)
                    cols << (q.isNull(i) ? QStringLiteral("<null>") : q.text(i));
                rows << table + QLatin1Char(':') + cols.join(QLatin1Char('|'));
            }
            rows.sort();
            out << rows;
        }
    }
    db.detach();
    return out;
}

// "relative/path sha1" for every entry under `folder` (a folder has an empty digest), sorted;
// entries for which `skip` says yes are left out.
inline QStringList folderEntries(const QString& folder, const std::function<bool(const QString&)>& skip = {})
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (skip && skip(f))
            continue;
        QFile file(f);
        QByteArray digest;
        if (file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        out << QDir(folder).relativeFilePath(f) + QLatin1Char(' ') + QString::fromLatin1(digest);
    }
    out.sort();
    return out;
}

} // namespace testsupport
