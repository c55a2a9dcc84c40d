#pragma once

#include "data/DecodedRows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace kvam {

// The rows of a report, read on a connection of its own to the database
// file of ConnectionString. The rows are counted on the same snapshot as they
// are read, so a progress reckoned from the count ends at 100. The connection
// closes with the object.
class ReportQuery {
public:
    explicit ReportQuery(const QString &connectionName);
    ~ReportQuery();
    ReportQuery(const ReportQuery &) = delete;
    ReportQuery &operator=(const ReportQuery &) = delete;

    // Prepares statement (Jet dialect) and runs it with the text parameters
    // bound by name (":p_x"); its rows in rows(), counted in count(). False
    // with error() set when the database or the statement fails.
    bool open(const QString &statement, const QList<std::pair<QString, QString>> &parameters = {});
    // Opens the rows of select, codes decoded as decoding asks; the rows in
    // decoded().
    bool open(const DecodedSelect &select, Decoding decoding);

    qint64 count() const { return m_count; }
    QSqlQuery &rows() { return m_rows; }
    DecodedRows &decoded() { return m_decoded; }
    QString error() const { return m_error; }

private:
    bool fail(const QString &error);
    bool begin();
    bool countRows(const QString &sql, const QList<std::pair<QString, QString>> &parameters);

    QString m_connectionName;
    QSqlDatabase m_db;
    QSqlQuery m_rows;
    DecodedRows m_decoded;
    qint64 m_count = 0;
    QString m_error;
};

} // namespace kvam
