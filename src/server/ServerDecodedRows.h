#pragma once

#include "data/CodeDecoder.h"
#include "data/DecodedRows.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <string>
#include <vector>

// libpq's own declarations, without its headers.
typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace kvam {

class ServerCodeTables;

// The rows of a DecodedSelect read from the server, the same bytes as
// DecodedRows gives on the file for the same data: the same columns and
// names, each code decoded by the file's rules (CodeDecoder, over a copy of
// the code tables made in memory with the file's schema), numbers and texts
// as the server writes them, which for our columns is as SQLite does. The
// rows come one at a time, in the order asked for or else as they are stored.
//
// The caller holds a transaction so that the code tables and the rows come
// from one snapshot.
class ServerDecodedRows {
public:
    ServerDecodedRows();
    ~ServerDecodedRows();
    ServerDecodedRows(const ServerDecodedRows &) = delete;
    ServerDecodedRows &operator=(const ServerDecodedRows &) = delete;

    // Starts the statement with the condition where and the keys orderBy
    // (PostgreSQL's dialect; empty: the file's order, kvam_row). False with error()
    // set when the server or the code tables fail.
    bool open(PGconn *pg, const DecodedSelect &select, const QString &where, const QString &orderBy = {});
    // Reads what the server still sends and lets it go.
    void close();

    int columnCount() const { return int(m_outputs.size()); }
    const QList<QByteArray> &columnNames() const { return m_names; }

    // The next row; false at the end or on a failure (error() set).
    bool next();
    const char *text(int column) const { return m_values[size_t(column)].text; }
    int size(int column) const { return m_values[size_t(column)].size; }

    QString error() const { return m_error; }

private:
    struct Output {
        int field = 0;
        const CodeDecoder *decoder = nullptr;
        // A name joined from two codes: this field's before field's.
        int prefixField = -1;
        const CodeDecoder *prefixDecoder = nullptr;
        std::string joined;
    };

    CodeDecoder::Name decode(const CodeDecoder &decoder, int field) const;

    bool fail(const QString &error);

    PGconn *m_pg = nullptr;
    std::unique_ptr<ServerCodeTables> m_codes;
    PGresult *m_row = nullptr;
    bool m_running = false;
    std::vector<CodeDecoder> m_decoders;
    std::vector<Output> m_outputs;
    std::vector<CodeDecoder::Name> m_values;
    QList<QByteArray> m_names;
    QString m_error;
};

} // namespace kvam
