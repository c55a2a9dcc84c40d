#pragma once

#include <QList>
#include <QString>

// The tables a transfer carries between a database file and the server, with
// the type each column has on the server.
namespace kvam::server_tables {

enum class Type {
    Integer, // int4: the 32-bit columns of the record tables
    Bigint,  // int8: SQLite's INTEGER elsewhere (ids, history values)
    Text,
    Blob,
    // A value of any storage class (the set-aside table): on the server the
    // column's bytes (bytea) beside <name>_type, SQLite's typeof().
    Any,
};

struct Column {
    QString name;
    Type type = Type::Text;
};

struct Table {
    QString name;
    QList<Column> columns;
    // Only in a file upgraded from the first version: a pull writes it when
    // the server holds rows of it.
    bool optional = false;
};

// Every table of a database file of ours, in the order they are filled.
const QList<Table> &transferred();

// The server's type of a column (Any: the bytes' type).
QString serverType(Type type);

} // namespace kvam::server_tables
