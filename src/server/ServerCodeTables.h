#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// libpq's own declaration, without its headers.
typedef struct pg_conn PGconn;
struct sqlite3;

namespace kvam {

// Code tables of the server copied into a database in memory made with the
// file's schema (beside an empty grjbxx00, for the types of its columns), in
// the order the server keeps their rows: the file's code decoding and
// look-ups then answer on it as they do on the file.
class ServerCodeTables {
public:
    explicit ServerCodeTables(const QString &connectionName);
    ~ServerCodeTables();
    ServerCodeTables(const ServerCodeTables &) = delete;
    ServerCodeTables &operator=(const ServerCodeTables &) = delete;

    // Copies tables from pg (in the caller's snapshot); false with *error.
    bool copy(PGconn *pg, const QStringList &tables, QString *error);

    QSqlDatabase db() const;
    sqlite3 *handle() const;

private:
    bool copyTable(PGconn *pg, const QString &table, QString *error);

    QString m_connectionName;
};

} // namespace kvam
