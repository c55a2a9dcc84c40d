/*
 * Looks up the name a code column decodes to, so that the answer matches SQLite's comparison of a
 * grjbxx00 column with the code table's z_bm, from hash tables built once instead of a query per
 * row. load() checks both columns' declared types and z_bm's collation, then files every row in
 * maps kept per storage class, whole reals as integers, converting codes with numeric affinity
 * when either side is numeric. The lookups classify a value the same way and return the first
 * matching row's z_mc; without a loaded table they find nothing.
 */
#include "data/CodeDecoder.h"

#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvam {

namespace {

// None is SQLite's BLOB affinity, that of a column without a type.
enum class Affinity { None, Text, Numeric, Unknown };

// SQLite's affinity of a declared column type. ANY has none in a STRICT table
// and is numeric elsewhere, which the declared type alone does not tell.
Affinity affinityOf(const char *declared)
{
    // Example: "VARCHAR(10)" is text, "BIGINT" and "DECIMAL(5)" numeric, "BLOB" or an empty type
    // none; "int" is tested first, so a type holding both, like "INTTEXT", is numeric.
    if (!declared || !*declared)
        return Affinity::None;
    std::string type(declared);
    for (char &c : type)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (type == "any")
        return Affinity::Unknown;
    if (type.find("int") != std::string::npos)
        return Affinity::Numeric;
    for (const char *text : {"char", "clob", "text"}) {
        if (type.find(text) != std::string::npos)
            return Affinity::Text;
    }
    if (type.find("blob") != std::string::npos)
        return Affinity::None;
    return Affinity::Numeric; // REAL, FLOAT, DOUBLE, NUMERIC and anything else
}

struct ColumnInfo {
    Affinity affinity = Affinity::None;
    std::string collation;
};

bool columnInfo(sqlite3 *db, const QByteArray &table, const char *column, ColumnInfo *info, QString *error)
{
    const char *type = nullptr;
    const char *collation = nullptr;
    // A null database name searches every attached database; a table or column that does not exist
    // fails here with SQLite's message.
    if (sqlite3_table_column_metadata(db, nullptr, table.constData(), column, &type, &collation, nullptr, nullptr,
                                      nullptr)
        != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    info->affinity = affinityOf(type);
    info->collation = collation ? collation : "BINARY";
    return true;
}

// A whole number within the 64-bit range: SQLite finds an integer and a real
// equal exactly then.
bool isWhole(double value, qint64 *whole)
{
    // The negated test also rejects NaN. Example: 3.0 gives 3, while 2.5 and 1e19 give false;
    // -2^63 is the lowest value kept, and 2^63 would already overflow qint64.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0) || value != std::floor(value))
        return false;
    *whole = qint64(value);
    return true;
}

// Transparent hashing with std::equal_to<> lets find() take a string_view without building a
// std::string for each lookup.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextIndex = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

} // namespace

// The rows of the code table as keys to compare with, each keeping the first
// row (in table order) that it matches.
struct CodeDecoder::Table {
    // names and nullName are indexed by row number; a NULL z_mc is stored as an empty text and
    // told apart by nullName.
    std::vector<std::string> names;
    std::vector<bool> nullName;
    std::unordered_map<qint64, int> integers;
    std::unordered_map<double, int> reals;
    TextIndex texts;
    TextIndex blobs;

    void addValue(sqlite3_value *code, int row)
    {
        // Each storage class has its own map because SQLite never finds an integer, a text and a
        // blob equal; integer and real keys meet only through isWhole.
        switch (sqlite3_value_type(code)) {
        case SQLITE_INTEGER:
            integers.try_emplace(sqlite3_value_int64(code), row);
            break;
        case SQLITE_FLOAT: {
            const double value = sqlite3_value_double(code);
            qint64 whole = 0;
            if (isWhole(value, &whole))
                integers.try_emplace(whole, row);
            else
                reals.try_emplace(value, row);
            break;
        }
        case SQLITE_TEXT: {
            const char *text = reinterpret_cast<const char *>(sqlite3_value_text(code));
            texts.try_emplace(std::string(text, size_t(sqlite3_value_bytes(code))), row);
            break;
        }
        case SQLITE_BLOB: {
            const char *bytes = static_cast<const char *>(sqlite3_value_blob(code));
            blobs.try_emplace(std::string(bytes ? bytes : "", size_t(sqlite3_value_bytes(code))), row);
            break;
        }
        default: // NULL equals nothing
            break;
        }
    }

    int integer(qint64 value) const
    {
        const auto found = integers.find(value);
        return found == integers.end() ? -1 : found->second;
    }
    int real(double value) const
    {
        qint64 whole = 0;
        // A whole real is looked up as an integer, so 7.0 finds the row filed under 7.
        if (isWhole(value, &whole))
            return integer(whole);
        const auto found = reals.find(value);
        return found == reals.end() ? -1 : found->second;
    }
    static int in(const TextIndex &index, std::string_view text)
    {
        const auto found = index.find(text);
        return found == index.end() ? -1 : found->second;
    }
    // A value as the comparison sees it, after any conversion.
    int value(sqlite3_value *code) const
    {
        switch (sqlite3_value_type(code)) {
        case SQLITE_INTEGER:
            return integer(sqlite3_value_int64(code));
        case SQLITE_FLOAT:
            return real(sqlite3_value_double(code));
        // A text that numeric conversion left as text, such as "7a", is looked up among the texts.
        case SQLITE_TEXT:
            return in(texts,
                      {reinterpret_cast<const char *>(sqlite3_value_text(code)), size_t(sqlite3_value_bytes(code))});
        case SQLITE_BLOB:
            return in(blobs, {static_cast<const char *>(sqlite3_value_blob(code)), size_t(sqlite3_value_bytes(code))});
        default:
            return -1;
        }
    }
};

CodeDecoder::CodeDecoder() = default;
CodeDecoder::~CodeDecoder() = default;
CodeDecoder::CodeDecoder(CodeDecoder &&) noexcept = default;
CodeDecoder &CodeDecoder::operator=(CodeDecoder &&) noexcept = default;

bool CodeDecoder::load(sqlite3 *db, const QString &table, const QString &column, QString *error)
{
    // A failed load leaves no table, so every lookup afterwards answers with no name.
    m_table.reset();
    // -2 marks the cache of indexOfText as empty, since the last text and its row belong to the
    // previous table.
    m_lastTextRow = -2;
    const QByteArray tableName = table.toUtf8();
    ColumnInfo code, stored;
    if (!columnInfo(db, tableName, "z_bm", &code, error)
        || !columnInfo(db, "grjbxx00", column.toUtf8().constData(), &stored, error))
        return false;
    // The collation of z_bm, the left operand, decides how texts compare.
    if (sqlite3_stricmp(code.collation.c_str(), "BINARY") != 0) {
        *error = QStringLiteral("%1.z_bm compares texts by %2").arg(table, QString::fromUtf8(code.collation));
        return false;
    }
    if (code.affinity == Affinity::Unknown || stored.affinity == Affinity::Unknown) {
        *error = QStringLiteral("%1.z_bm or grjbxx00.%2 is of type ANY").arg(table, column);
        return false;
    }
    // Numeric affinity on either operand converts the text operand, so both the codes and the
    // looked-up values are then converted.
    m_numeric = code.affinity == Affinity::Numeric || stored.affinity == Affinity::Numeric;

    // Table order: the sub-select scans the table, or an index on z_bm, in
    // which equal codes keep that order.
    sqlite3_stmt *raw = nullptr;
    const QByteArray sql = "select z_bm, z_mc from " + tableName + " order by rowid";
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> rows(raw, sqlite3_finalize);
    auto result = std::make_unique<Table>();
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        // Row numbers count from 0 in rowid order, the order try_emplace relies on to keep the
        // first match.
        const int row = int(result->names.size());
        const char *name = reinterpret_cast<const char *>(sqlite3_column_text(rows.get(), 1));
        result->names.emplace_back(name ? name : "", size_t(sqlite3_column_bytes(rows.get(), 1)));
        result->nullName.push_back(name == nullptr);
        // The copy is converted, so the statement's own column value stays as read.
        sqlite3_value *value = sqlite3_value_dup(sqlite3_column_value(rows.get(), 0));
        if (!value) {
            *error = QStringLiteral("out of memory");
            return false;
        }
        if (m_numeric)
            sqlite3_value_numeric_type(value);
        result->addValue(value, row);
        sqlite3_value_free(value);
    }
    // Anything but SQLITE_DONE after the last row is a read error; the partial table is dropped.
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // The table is installed only once complete, so a lookup never sees part of it.
    m_table = std::move(result);
    return true;
}

int CodeDecoder::indexOfText(const char *text, int size) const
{
    // Repeated lookups of the same text, as for consecutive equal codes, reuse the remembered row,
    // a miss (-1) included.
    if (m_lastTextRow != -2 && size_t(size) == m_lastText.size() && std::memcmp(text, m_lastText.data(), size) == 0)
        return m_lastTextRow;
    m_lastText.assign(text, size_t(size));
    m_lastTextRow = Table::in(m_table->texts, m_lastText);
    return m_lastTextRow;
}

int CodeDecoder::indexOf(sqlite3_stmt *stmt, int field) const
{
    switch (sqlite3_column_type(stmt, field)) {
    case SQLITE_INTEGER:
        return m_table->integer(sqlite3_column_int64(stmt, field));
    case SQLITE_FLOAT:
        return m_table->real(sqlite3_column_double(stmt, field));
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, field));
        // The size is read after the text, so it counts the bytes of the UTF-8 form.
        const int size = sqlite3_column_bytes(stmt, field);
        if (!m_numeric)
            return indexOfText(text, size);
        // A text that reads as a number compares as that number.
        sqlite3_value *value = sqlite3_value_dup(sqlite3_column_value(stmt, field));
        if (!value)
            return -1;
        sqlite3_value_numeric_type(value);
        const int row = m_table->value(value);
        sqlite3_value_free(value);
        return row;
    }
    case SQLITE_BLOB:
        // Blobs are compared by their bytes, and numeric affinity never converts them.
        return Table::in(m_table->blobs, {static_cast<const char *>(sqlite3_column_blob(stmt, field)),
                                          size_t(sqlite3_column_bytes(stmt, field))});
    default:
        return -1;
    }
}

CodeDecoder::Name CodeDecoder::nameAt(int row) const
{
    // A NULL z_mc answers as no match does; an empty z_mc gives a text of size 0 instead.
    if (row < 0 || m_table->nullName[size_t(row)])
        return {};
    const std::string &name = m_table->names[size_t(row)];
    // The text points into the table, so it stays valid until the next load() or the decoder's
    // end.
    return {name.c_str(), int(name.size())};
}

CodeDecoder::Name CodeDecoder::find(sqlite3_stmt *stmt, int field) const
{
    return m_table ? nameAt(indexOf(stmt, field)) : Name{};
}

CodeDecoder::Name CodeDecoder::findInteger(qint64 value) const
{
    return m_table ? nameAt(m_table->integer(value)) : Name{};
}

CodeDecoder::Name CodeDecoder::findText(const char *text, int size) const
{
    // A text compared as a number needs SQLite's conversion: not offered.
    return m_table && !m_numeric ? nameAt(indexOfText(text, size)) : Name{};
}

} // namespace kvam
