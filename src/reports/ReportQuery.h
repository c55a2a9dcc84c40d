#pragma once

#include "data/CurrentSelection.h"
#include "data/DecodedRows.h"
#include "server/ServerDecodedRows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace kvam {

// The rows of a report, read on a connection of its own: to the server that
// data/server.conf names when it is there, otherwise to the database file of
// ConnectionString. The rows are counted on the same snapshot as they are
// read, so a progress reckoned from the count ends at 100. The connection
// closes with the object.
class ReportQuery {
public:
    explicit ReportQuery(const QString &connectionName);
    ~ReportQuery();
    ReportQuery(const ReportQuery &) = delete;
    ReportQuery &operator=(const ReportQuery &) = delete;

    bool onServer() const { return m_onServer; }

    // Checks that the database accepts selection, refusing it as the
    // selection's own checks do. A database that cannot be opened is
    // reported by open().
    bool verify(CurrentSelection &selection);

    // Prepares statement (Jet dialect on the file, PostgreSQL's on the
    // server) and runs it with the text parameters bound by name (":p_x");
    // its rows in rows(), counted in count(). False with error() set when
    // the database or the statement fails.
    bool open(const QString &statement, const QList<std::pair<QString, QString>> &parameters = {});
    // Opens the rows of select, codes decoded as decoding asks (on the
    // server always in the program); the rows through next().
    bool open(const DecodedSelect &select, Decoding decoding);

    qint64 count() const { return m_count; }
    QSqlQuery &rows() { return m_rows; }

    // The next row of a select; false at the end or on a failure
    // (rowsError() set).
    bool next();
    // The current row's text of column, NUL-terminated, or null for NULL.
    const char *text(int column) const;
    QString string(int column) const;
    QString rowsError() const;

    QString error() const { return m_error; }

private:
    bool fail(const QString &error);
    bool begin();
    bool beginServer();
    bool countRows(const QString &sql, const QList<std::pair<QString, QString>> &parameters);
    bool openServer(const DecodedSelect &select);

    QString m_connectionName;
    bool m_onServer = false;
    QSqlDatabase m_db;
    QSqlQuery m_rows;
    DecodedRows m_decoded;
    ServerDecodedRows m_serverRows;
    qint64 m_count = 0;
    QString m_error;
};

} // namespace kvam
