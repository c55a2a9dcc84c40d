/*
 * Runs a select over grjbxx00 and yields each row as UTF-8 texts, with codes decoded either in the
 * program or by the statement's own sub-selects. open() tries openInProgram first when asked to.
 * That path selects the stored columns, loads one CodeDecoder per coded field and maps each output
 * to its fields. After any refusal, everything is closed and the full statement is prepared
 * instead, with one plain output per statement field. next() steps the statement and fills
 * m_values, whose pointers last until the next step or close().
 */
#include "data/DecodedRows.h"

#include "platform/SqlDialect.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace kvam {

namespace {

QString codeName(const char *table, const char *column)
{
    // Table and column are spliced in unquoted. The sub-select gives the first matching z_mc, or
    // NULL when no row matches.
    return QStringLiteral("(SELECT z_mc FROM %1 WHERE z_bm = %2)")
        .arg(QString::fromLatin1(table), QString::fromLatin1(column));
}

// True when an ORDER BY names column bare: it would sort by the output column
// of that name, the code's name, which the stored code does not reproduce.
bool ordersByOutput(const QString &orderBy, const char *column)
{
    // The lookbehind skips a qualified "t.z_xb" and longer names that end in the column, and the
    // lookahead skips names that start with it. So "order by z_xb desc" matches but "order by
    // z_xb2" does not.
    const QRegularExpression bare(QStringLiteral("(?<![.\\w])") + QString::fromLatin1(column)
                                      + QStringLiteral("(?!\\w)"),
                                  QRegularExpression::CaseInsensitiveOption);
    return bare.match(orderBy).hasMatch();
}

} // namespace

QString selectItem(const SelectColumn &c)
{
    const QString column = c.column ? QString::fromLatin1(c.column) : QString();
    QString item;
    if (c.codeTable && c.prefixColumn)
        item = u'(' + codeName(c.codeTable, c.prefixColumn) + QStringLiteral(" || ") + codeName(c.codeTable, c.column)
               + u')';
    else if (c.codeTable)
        item = codeName(c.codeTable, c.column);
    else if (c.expression)
        item = QString::fromLatin1(c.expression);
    else
        return column;
    return column.isEmpty() ? item : item + QStringLiteral(" as ") + column;
}

// One constant per record keeps FROM and WHERE, which is enough to count the records.
QString recordsStatement(const DecodedSelect &select) { return QStringLiteral("Select 1\n") + select.from; }

// How an output column is made from the fields of the statement run.
struct DecodedRows::Output {
    int field = 0;
    const CodeDecoder *decoder = nullptr; // the name of the field's code
    int prefixField = -1;                 // and the name of this field's code before it
    const CodeDecoder *prefixDecoder = nullptr;
    std::string joined;
};

DecodedRows::DecodedRows() = default;

DecodedRows::~DecodedRows() { close(); }

void DecodedRows::close()
{
    // sqlite3_finalize on a null statement does nothing, so close() may run more than once.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    // Outputs go before the decoders they point into.
    m_outputs.clear();
    m_decoders.clear();
    m_values.clear();
    m_names.clear();
}

bool DecodedRows::prepare(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) == SQLITE_OK)
        return true;
    m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    return false;
}

bool DecodedRows::open(sqlite3 *db, const DecodedSelect &select, Decoding decoding)
{
    close();
    m_db = db;
    m_error.clear();
    m_fallbackReason = decoding == Decoding::ByStatement ? QStringLiteral("asked for") : QString();
    // openInProgram runs only for InProgram. For ByStatement, m_fallbackReason already says it was
    // asked for.
    m_inProgram = decoding == Decoding::InProgram && openInProgram(select);
    if (m_inProgram)
        return true;
    // A refused attempt may leave decoders, outputs, names or a statement behind, and close()
    // clears them. m_error is reset because a prepare failure there is only a fallback reason.
    close();
    m_error.clear();
    if (!prepare(jetToSqlite(select.statement)))
        return false;
    const int fields = sqlite3_column_count(m_stmt);
    m_outputs.resize(size_t(fields));
    // Each statement field passes through as text with no decoder.
    for (int i = 0; i < fields; ++i) {
        m_outputs[size_t(i)].field = i;
        m_names << QByteArray(sqlite3_column_name(m_stmt, i));
    }
    m_values.resize(size_t(fields));
    return true;
}

bool DecodedRows::openInProgram(const DecodedSelect &select)
{
    // Decoders first: the outputs point at them, so the list may not grow
    // afterwards.
    size_t decoderCount = 0;
    for (const SelectColumn &c : select.columns)
        decoderCount += c.codeTable ? (c.prefixColumn ? 2 : 1) : 0;
    m_decoders.reserve(decoderCount);
    // Each call appends a decoder, even one that then fails. The reserve above keeps the addresses
    // of earlier decoders valid.
    auto load = [&](const char *table, const char *column) -> const CodeDecoder * {
        CodeDecoder &decoder = m_decoders.emplace_back();
        QString why;
        if (decoder.load(m_db, QString::fromLatin1(table), QString::fromLatin1(column), &why))
            return &decoder;
        m_fallbackReason = why;
        return nullptr;
    };

    QStringList items;
    for (const SelectColumn &c : select.columns) {
        Output &o = m_outputs.emplace_back();
        // Uncoded columns, expressions included, are selected as the statement writes them.
        if (!c.codeTable) {
            o.field = int(items.size());
            items << selectItem(c);
            continue;
        }
        // Sorting by the stored code would not give the order of the names, so this falls back
        // instead.
        if (ordersByOutput(select.orderBy, c.column)) {
            m_fallbackReason = QStringLiteral("the order names %1").arg(QString::fromLatin1(c.column));
            return false;
        }
        if (c.prefixColumn) {
            // The prefix takes the field before the column's, so a prefixed column fills fields k
            // and k+1.
            o.prefixField = int(items.size());
            items << QString::fromLatin1(c.prefixColumn);
            if (!(o.prefixDecoder = load(c.codeTable, c.prefixColumn)))
                return false;
        }
        o.field = int(items.size());
        items << QString::fromLatin1(c.column);
        if (!(o.decoder = load(c.codeTable, c.column)))
            return false;
    }
    QString sql = QStringLiteral("Select ") + items.join(QStringLiteral(", ")) + u'\n' + select.from;
    if (!select.orderBy.isEmpty())
        sql += u'\n' + select.orderBy;
    if (!prepare(jetToSqlite(sql))) {
        m_fallbackReason = m_error;
        return false;
    }
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        const char *column = select.columns[i].column;
        // Here each select column has exactly one output, in order. An unnamed expression takes
        // SQLite's name for its field.
        m_names << QByteArray(column ? column : sqlite3_column_name(m_stmt, m_outputs[i].field));
    }
    m_values.resize(m_outputs.size());
    return true;
}

bool DecodedRows::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        Output &o = m_outputs[i];
        CodeDecoder::Name &value = m_values[i];
        if (!o.decoder) {
            // These pointers belong to SQLite and stay valid until the next step.
            value.text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, o.field));
            value.size = sqlite3_column_bytes(m_stmt, o.field);
        } else if (!o.prefixDecoder) {
            value = o.decoder->find(m_stmt, o.field);
        } else {
            const CodeDecoder::Name first = o.prefixDecoder->find(m_stmt, o.prefixField);
            const CodeDecoder::Name second = o.decoder->find(m_stmt, o.field);
            // Either name being NULL makes the whole value NULL, as || does in the statement.
            if (!first.text || !second.text) {
                value = {};
                continue;
            }
            // Each output has its own buffer, reused on every row, so joined values of different
            // columns do not overwrite one another.
            o.joined.assign(first.text, size_t(first.size));
            o.joined.append(second.text, size_t(second.size));
            value = {o.joined.c_str(), int(o.joined.size())};
        }
    }
    return true;
}

QString DecodedRows::string(int column) const
{
    const CodeDecoder::Name &value = m_values[size_t(column)];
    // A NULL value becomes a null QString.
    return value.text ? QString::fromUtf8(value.text, value.size) : QString();
}

} // namespace kvam
