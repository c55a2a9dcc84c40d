#include "server/ServerDecodedRows.h"

#include "data/Schema.h"
#include "platform/SqlDialect.h"

#include <QStringList>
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

void ServerDecodedRows::close()
{
    PQclear(m_row);
    m_row = nullptr;
    // The connection takes no other statement before this one's results
    // are read to the end.
    if (m_running) {
        if (PGcancel *cancel = PQgetCancel(m_pg)) {
            char ignored[256];
            PQcancel(cancel, ignored, sizeof ignored);
            PQfreeCancel(cancel);
        }
        while (PGresult *rest = PQgetResult(m_pg))
            PQclear(rest);
        m_running = false;
    }
    m_decoders.clear();
    m_outputs.clear();
    m_values.clear();
    m_names.clear();
    sqlite3_close(m_codes);
    m_codes = nullptr;
}

bool ServerDecodedRows::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool ServerDecodedRows::copyCodeTable(const QString &table)
{
    for (const QString &statement : schema::createStatements(table)) {
        if (sqlite3_exec(m_codes, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(QString::fromUtf8(sqlite3_errmsg(m_codes)));
    }
    // In the order the server keeps them: the first of equal codes wins, as
    // in the file's table order.
    const QByteArray select = QStringLiteral("SELECT z_bm, z_mc FROM %1 ORDER BY ctid").arg(table).toUtf8();
    const Result rows(PQexec(m_pg, select.constData()));
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
        return fail(QString::fromUtf8(PQresultErrorMessage(rows.get())));
    const QByteArray insert = QStringLiteral("INSERT INTO %1 (z_bm, z_mc) VALUES (?, ?)").arg(table).toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(m_codes, insert.constData(), -1, &raw, nullptr) != SQLITE_OK)
        return fail(QString::fromUtf8(sqlite3_errmsg(m_codes)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        for (int f = 0; f < 2; ++f) {
            if (PQgetisnull(rows.get(), r, f))
                sqlite3_bind_null(raw, f + 1);
            else
                sqlite3_bind_text(raw, f + 1, PQgetvalue(rows.get(), r, f), PQgetlength(rows.get(), r, f),
                                  SQLITE_STATIC);
        }
        if (sqlite3_step(raw) != SQLITE_DONE)
            return fail(QString::fromUtf8(sqlite3_errmsg(m_codes)));
        sqlite3_reset(raw);
    }
    return true;
}

bool ServerDecodedRows::open(PGconn *pg, const DecodedSelect &select, const QString &where)
{
    close();
    m_pg = pg;
    m_error.clear();
    if (!m_pg)
        return fail(QStringLiteral("no PostgreSQL connection"));
    if (sqlite3_open(":memory:", &m_codes) != SQLITE_OK)
        return fail(QStringLiteral("cannot open a database in memory"));
    // grjbxx00 itself, empty, tells the decoders its columns' types.
    QStringList copied{QStringLiteral("grjbxx00")};
    for (const QString &statement : schema::createStatements(copied.first())) {
        if (sqlite3_exec(m_codes, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(QString::fromUtf8(sqlite3_errmsg(m_codes)));
    }
    size_t decoderCount = 0;
    for (const SelectColumn &c : select.columns)
        decoderCount += c.codeTable ? 1 : 0;
    m_decoders.reserve(decoderCount); // the outputs point at them

    QStringList items;
    for (const SelectColumn &c : select.columns) {
        Output &o = m_outputs.emplace_back();
        if (c.prefixColumn)
            return fail(QStringLiteral("joined code names are not read from the server"));
        if (c.codeTable) {
            const QString table = QString::fromLatin1(c.codeTable);
            if (!copied.contains(table)) {
                if (!copyCodeTable(table))
                    return false;
                copied << table;
            }
            CodeDecoder &decoder = m_decoders.emplace_back();
            QString why;
            if (!decoder.load(m_codes, table, QString::fromLatin1(c.column), &why))
                return fail(why);
            o.decoder = &decoder;
            items << QString::fromLatin1(c.column);
            m_names << QByteArray(c.column);
        } else if (c.expression) {
            // SQLite names an expression without a name after its text.
            const QString expression = jetToSqlite(QString::fromLatin1(c.expression));
            items << expression;
            m_names << (c.column ? QByteArray(c.column) : expression.toUtf8());
        } else {
            items << QString::fromLatin1(c.column);
            m_names << QByteArray(c.column);
        }
    }
    const QByteArray sql = (QStringLiteral("SELECT ") + items.join(QStringLiteral(", "))
                            + QStringLiteral(" FROM grjbxx00 WHERE ") + where + QStringLiteral(" ORDER BY ctid"))
                               .toUtf8();
    if (!PQsendQuery(m_pg, sql.constData()))
        return fail(QString::fromUtf8(PQerrorMessage(m_pg)));
    m_running = true;
    if (!PQsetSingleRowMode(m_pg))
        return fail(QString::fromUtf8(PQerrorMessage(m_pg)));
    m_values.resize(m_outputs.size());
    return true;
}

bool ServerDecodedRows::next()
{
    PQclear(m_row);
    m_row = nullptr;
    if (!m_running)
        return false;
    m_row = PQgetResult(m_pg);
    const ExecStatusType status = m_row ? PQresultStatus(m_row) : PGRES_TUPLES_OK;
    if (status != PGRES_SINGLE_TUPLE) {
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
        const int field = int(i);
        CodeDecoder::Name &value = m_values[i];
        if (PQgetisnull(m_row, 0, field)) {
            value = {};
            continue;
        }
        const char *text = PQgetvalue(m_row, 0, field);
        const int size = PQgetlength(m_row, 0, field);
        const CodeDecoder *decoder = m_outputs[i].decoder;
        if (!decoder)
            value = {text, size};
        else if (decoder->numeric())
            value = decoder->findInteger(std::strtoll(text, nullptr, 10));
        else
            value = decoder->findText(text, size);
    }
    return true;
}

} // namespace kvam
