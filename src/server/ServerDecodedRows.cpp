/*
 * Streams the rows of a DecodedSelect from PostgreSQL over libpq in single-row mode. Code columns
 * are decoded by CodeDecoders loaded from an in-memory copy of the code tables they need. open
 * copies those tables, loads one decoder per code column (two when a prefix is joined), builds and
 * sends the SELECT over grjbxx00, and records for each output its field and decoders. next takes
 * one result per row; the text pointers it leaves point into that result or into an Output's
 * joined string and last until the next call to next or close.
 */
#include "server/ServerDecodedRows.h"

#include "platform/SqlDialect.h"
#include "server/ServerCodeTables.h"
#include "server/ServerSchema.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace kvam {

namespace {

struct ResultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

} // namespace

ServerDecodedRows::ServerDecodedRows() = default;

ServerDecodedRows::~ServerDecodedRows() { close(); }

// Also runs from open and from the destructor, so that one object can be reused.
void ServerDecodedRows::close()
{
    PQclear(m_row);
    m_row = nullptr;
    // The connection takes no other statement before this one's results
    // are read to the end.
    if (m_running) {
        // The cancel request only asks the server to stop; its error text is ignored, because the
        // drain below ends the query either way.
        if (PGcancel *cancel = PQgetCancel(m_pg)) {
            char ignored[256];
            PQcancel(cancel, ignored, sizeof ignored);
            PQfreeCancel(cancel);
        }
        // Every pending result must be read until a null comes, or the connection refuses the next
        // statement.
        while (PGresult *rest = PQgetResult(m_pg))
            PQclear(rest);
        m_running = false;
    }
    m_decoders.clear();
    m_outputs.clear();
    m_values.clear();
    m_names.clear();
    m_codes.reset();
}

bool ServerDecodedRows::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool ServerDecodedRows::open(PGconn *pg, const DecodedSelect &select, const QString &where, const QString &orderBy)
{
    close();
    m_pg = pg;
    m_error.clear();
    if (!m_pg)
        return fail(QStringLiteral("no PostgreSQL connection"));
    QStringList tables;
    for (const SelectColumn &c : select.columns) {
        if (c.codeTable && !tables.contains(QLatin1String(c.codeTable)))
            tables << QString::fromLatin1(c.codeTable);
    }
    // The object's address makes the name of the in-memory copy unique for each object.
    m_codes = std::make_unique<ServerCodeTables>(QStringLiteral("kvam-server-codes-%1").arg(quintptr(this)));
    QString error;
    if (!m_codes->copy(m_pg, tables, &error))
        return fail(error);
    // The outputs point into m_decoders: it must never grow past this.
    size_t decoderCount = 0;
    // A code column with a prefix needs 2 decoders, one without a prefix needs 1, and a plain
    // column needs none: a prefixed code, a code and a plain column reserve 3.
    for (const SelectColumn &c : select.columns)
        decoderCount += c.codeTable ? (c.prefixColumn ? 2 : 1) : 0;
    m_decoders.reserve(decoderCount);
    const auto load = [&](const char *table, const char *column) -> const CodeDecoder * {
        CodeDecoder &decoder = m_decoders.emplace_back();
        QString why;
        if (!decoder.load(m_codes->handle(), QString::fromLatin1(table), QString::fromLatin1(column), &why)) {
            fail(why);
            return nullptr;
        }
        return &decoder;
    };

    QStringList items;
    for (const SelectColumn &c : select.columns) {
        Output &o = m_outputs.emplace_back();
        if (c.codeTable) {
            if (c.prefixColumn) {
                // The prefix column is placed in the select list just before its code column; the
                // two are joined in next.
                o.prefixField = int(items.size());
                items << QString::fromLatin1(c.prefixColumn);
                if (!(o.prefixDecoder = load(c.codeTable, c.prefixColumn)))
                    return false;
            }
            o.field = int(items.size());
            items << QString::fromLatin1(c.column);
            if (!(o.decoder = load(c.codeTable, c.column)))
                return false;
            m_names << QByteArray(c.column);
        } else if (c.expression) {
            // SQLite names an expression without a name after its text.
            const QString expression = jetToSqlite(QString::fromLatin1(c.expression));
            o.field = int(items.size());
            items << expression;
            m_names << (c.column ? QByteArray(c.column) : expression.toUtf8());
        } else {
            o.field = int(items.size());
            items << QString::fromLatin1(c.column);
            m_names << QByteArray(c.column);
        }
    }
    // With no order given, rows come in the server's row-order column.
    const QString order = orderBy.isEmpty() ? QLatin1String(server_schema::RowOrderColumn) : orderBy;
    const QByteArray sql = (QStringLiteral("SELECT ") + items.join(QStringLiteral(", "))
                            + QStringLiteral(" FROM grjbxx00 WHERE ") + where + QStringLiteral(" ORDER BY ") + order)
                               .toUtf8();
    // PQsendQuery only sends the statement; the rows are read later in next.
    if (!PQsendQuery(m_pg, sql.constData()))
        return fail(QString::fromUtf8(PQerrorMessage(m_pg)));
    m_running = true;
    // Single-row mode must be set right after sending; m_running is already true, so a failure
    // here still gets the results drained by close.
    if (!PQsetSingleRowMode(m_pg))
        return fail(QString::fromUtf8(PQerrorMessage(m_pg)));
    // One value per output, sized once; next overwrites the values in place.
    m_values.resize(m_outputs.size());
    return true;
}

CodeDecoder::Name ServerDecodedRows::decode(const CodeDecoder &decoder, int field) const
{
    // A null code gives an empty Name, one whose text is null.
    if (PQgetisnull(m_row, 0, field))
        return {};
    const char *text = PQgetvalue(m_row, 0, field);
    // Numeric codes come as decimal text: "42" is looked up as the integer 42.
    if (decoder.numeric())
        return decoder.findInteger(std::strtoll(text, nullptr, 10));
    return decoder.findText(text, PQgetlength(m_row, 0, field));
}

bool ServerDecodedRows::next()
{
    PQclear(m_row);
    m_row = nullptr;
    if (!m_running)
        return false;
    m_row = PQgetResult(m_pg);
    // A null result means the stream has ended; it is treated like the final TUPLES_OK that closes
    // a single-row stream.
    const ExecStatusType status = m_row ? PQresultStatus(m_row) : PGRES_TUPLES_OK;
    if (status != PGRES_SINGLE_TUPLE) {
        // Only a real error status sets m_error, so the normal end of the rows leaves error()
        // empty.
        if (status != PGRES_TUPLES_OK)
            m_error = QString::fromUtf8(PQresultErrorMessage(m_row));
        PQclear(m_row);
        m_row = nullptr;
        while (PGresult *rest = PQgetResult(m_pg))
            PQclear(rest);
        m_running = false;
        return false;
    }
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        Output &o = m_outputs[i];
        CodeDecoder::Name &value = m_values[i];
        if (!o.decoder) {
            // These pointers point into m_row and stay valid until the next call to next clears
            // it.
            value = PQgetisnull(m_row, 0, o.field)
                        ? CodeDecoder::Name{}
                        : CodeDecoder::Name{PQgetvalue(m_row, 0, o.field), PQgetlength(m_row, 0, o.field)};
        } else if (!o.prefixDecoder) {
            value = decode(*o.decoder, o.field);
        } else {
            const CodeDecoder::Name first = decode(*o.prefixDecoder, o.prefixField);
            const CodeDecoder::Name second = decode(*o.decoder, o.field);
            // If either part has no name, the joined value is null.
            if (!first.text || !second.text) {
                value = {};
                continue;
            }
            // A prefix named "AB" and a code named "CD" give "ABCD", kept in the Output so that
            // the pointer outlives this call.
            o.joined.assign(first.text, size_t(first.size));
            o.joined.append(second.text, size_t(second.size));
            value = {o.joined.c_str(), int(o.joined.size())};
        }
    }
    return true;
}

} // namespace kvam
