/*
 * Checks that a database file and the server hold the same rows. It pulls the server's data
 * through kvam-cli into a new .mdb in the server directory and reads both files read-only for each
 * named table. It reports the first row that differs.
 */
#include "support/PulledTables.h"

#include "data/Database.h"
#include "support/CliRun.h"
#include "support/TestServer.h"

#include <QFile>
#include <QUuid>

namespace kvam::test {

namespace {

QList<QStringList> contentOf(const QString &file, const QStringList &tables)
{
    // A new connection name for each call keeps repeated reads apart in Qt's registry of named
    // connections.
    const QString connection = QStringLiteral("pulled-") + QUuid::createUuid().toString(QUuid::Id128);
    QList<QStringList> content;
    {
        QString error;
        QSqlDatabase db = openSqlite(connection, file, {.readOnly = true}, &error);
        for (const QString &table : tables)
            content << (db.isOpen() ? fileContent(db, table) : QStringList{error});
    }
    closeSqlite(connection);
    return content;
}

} // namespace

QString pulledDifference(const QString &serverDir, const QString &databaseFile, const QStringList &tables)
{
    const QString pulled =
        serverDir + QStringLiteral("/pulled-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".mdb");
    const CliRun run = runCli(serverDir, {QStringLiteral("pull-from-server"), pulled});
    if (run.exitCode != 0)
        return QStringLiteral("pull failed: ") + run.err;
    const QList<QStringList> server = contentOf(pulled, tables);
    const QList<QStringList> file = contentOf(databaseFile, tables);
    QFile::remove(pulled);
    for (qsizetype t = 0; t < tables.size(); ++t) {
        if (server.at(t) == file.at(t))
            continue;
        // Rows are numbered from zero, and a row missing on one side compares as an empty string.
        for (qsizetype i = 0; i < std::max(server.at(t).size(), file.at(t).size()); ++i) {
            if (server.at(t).value(i) != file.at(t).value(i))
                return QStringLiteral("%1 row %2: server %3, file %4")
                    .arg(tables.at(t))
                    .arg(i)
                    .arg(server.at(t).value(i), file.at(t).value(i));
        }
    }
    return {};
}

} // namespace kvam::test
