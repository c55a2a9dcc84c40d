#pragma once

// Rows of a table as the text the fixture cases keep them in: a header line
// of column names, then one line a row, fields separated by tabs. NULL is
// \N; a backslash, tab, line feed or carriage return inside a text is
// written \\, \t, \n, \r; a blob of up to 32 bytes is x'hex', a longer one
// blob:<bytes>:<first 16 hex digits of its SHA-256>.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kvam::test {

// The rows of sql as UTF-8 table text; a failed query yields its error.
QByteArray tableText(QSqlDatabase db, const QString &sql);

// Inserts the rows of table text (no blobs) into table; the column types of
// the table turn texts into numbers. False with *error when a row fails.
bool insertTableText(QSqlDatabase db, const QString &table, const QByteArray &text, QString *error);

} // namespace kvam::test
