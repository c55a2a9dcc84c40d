#pragma once

// The Jet 4 fixtures of tests/data/jet and what the Jet tests share.

#include "data/Database.h"
#include "exchange/PackageArchive.h"
#include "exchange/SqliteStatement.h"
#include "jet/JetReaderProcess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <QUuid>

#include <sqlite3.h>

namespace kvam::test {

inline QString jetData(const QString &name) { return QStringLiteral(KVAM_SOURCE_DIR "/tests/data/jet/") + name; }

// Tests run from build/tests; the reader is built into the program directory.
inline void useBuiltJetReader() { setJetReaderProgram(QStringLiteral(KVAM_APP_DIR "/kvam-jet-reader")); }

inline QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The office's database: the kvam.mdb inside its package, written to target.
inline bool unpackDatabase(const QString &package, const QString &target)
{
    return extractPackageDatabase(jetData(package), target) == UnpackFailure::None;
}

// bytes with each pattern replaced; every pattern must occur exactly once
// and keep its length, so the file's structure stays as it was.
inline QByteArray patched(QByteArray bytes, const QList<std::pair<QByteArray, QByteArray>> &patches)
{
    for (const auto &[from, to] : patches) {
        const qsizetype at = bytes.indexOf(from);
        if (at < 0 || bytes.indexOf(from, at + 1) >= 0 || from.size() != to.size()) {
            qWarning("patch %s: found %s", from.toHex().constData(), at < 0 ? "nowhere" : "more than once");
            return {};
        }
        bytes.replace(at, to.size(), to);
    }
    return bytes;
}

inline QByteArray ucs2(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The first difference between table in two SQLite files, cell by cell
// (storage class and bytes: NULL is not empty, 1 is not '1'), rows in
// orderBy; empty when they hold the same.
inline QString tableDifference(const QString &fileA, const QString &fileB, const QString &table, const QString &columns,
                               const QString &orderBy)
{
    const QString a = QStringLiteral("diff-a-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString b = QStringLiteral("diff-b-") + QUuid::createUuid().toString(QUuid::Id128);
    QString difference;
    {
        OpenOptions readOnly;
        readOnly.readOnly = true;
        QSqlDatabase da = openSqlite(a, fileA, readOnly);
        QSqlDatabase db = openSqlite(b, fileB, readOnly);
        const QString sql = QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3").arg(columns, table, orderBy);
        SqliteStatement x(sqliteHandle(da), sql), y(sqliteHandle(db), sql);
        if (!x.isValid() || !y.isValid())
            return QStringLiteral("%1: %2 %3").arg(table, x.error(), y.error());
        for (int row = 1;; ++row) {
            const int rx = x.step(), ry = y.step();
            if (rx != ry) {
                difference =
                    QStringLiteral("%1: row %2 only in %3").arg(table).arg(row).arg(rx == SQLITE_ROW ? fileA : fileB);
                break;
            }
            if (rx != SQLITE_ROW)
                break;
            for (int c = 0; c < x.columnCount(); ++c) {
                sqlite3_value *u = x.value(c), *v = y.value(c);
                const int type = sqlite3_value_type(u);
                const QByteArray bu = type == SQLITE_BLOB ? QByteArray(static_cast<const char *>(sqlite3_value_blob(u)),
                                                                       sqlite3_value_bytes(u))
                                                          : x.text(c);
                const QByteArray bv =
                    sqlite3_value_type(v) == SQLITE_BLOB
                        ? QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v))
                        : y.text(c);
                if (type != sqlite3_value_type(v) || bu != bv) {
                    difference = QStringLiteral("%1 row %2 %3: %4 (%5) against %6 (%7)")
                                     .arg(table)
                                     .arg(row)
                                     .arg(x.columnName(c), QString::fromUtf8(bu.left(40)))
                                     .arg(type)
                                     .arg(QString::fromUtf8(bv.left(40)))
                                     .arg(sqlite3_value_type(v));
                    break;
                }
            }
            if (!difference.isEmpty())
                break;
        }
    }
    closeSqlite(a);
    closeSqlite(b);
    return difference;
}

} // namespace kvam::test
