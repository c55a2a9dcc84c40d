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
    m_codes.reset();
}

bool ServerDecodedRows::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool ServerDecodedRows::open(PGconn *pg, const DecodedSelect &select, const QString &where)
{
    close();
    m_pg = pg;
    m_error.clear();
    if (!m_pg)
        return fail(QStringLiteral("no PostgreSQL connection"));
    QStringList tables;
    for (const SelectColumn &c : select.columns) {
        if (c.prefixColumn)
            return fail(QStringLiteral("joined code names are not read from the server"));
        if (c.codeTable && !tables.contains(QLatin1String(c.codeTable)))
            tables << QString::fromLatin1(c.codeTable);
    }
    m_codes = std::make_unique<ServerCodeTables>(QStringLiteral("kvam-server-codes-%1").arg(quintptr(this)));
    QString error;
    if (!m_codes->copy(m_pg, tables, &error))
        return fail(error);
    m_decoders.reserve(size_t(std::count_if(select.columns.begin(), select.columns.end(),
                                            [](const SelectColumn &c) { return c.codeTable != nullptr; })));

    QStringList items;
    for (const SelectColumn &c : select.columns) {
        Output &o = m_outputs.emplace_back();
        if (c.codeTable) {
            const QString table = QString::fromLatin1(c.codeTable);
            CodeDecoder &decoder = m_decoders.emplace_back();
            QString why;
            if (!decoder.load(m_codes->handle(), table, QString::fromLatin1(c.column), &why))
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
    const QByteArray sql =
        (QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM grjbxx00 WHERE ") + where
         + QStringLiteral(" ORDER BY ") + QLatin1String(server_schema::RowOrderColumn))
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
