#include "TableReader.h"

#include "LongValueReader.h"
#include "OlePicture.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// More than any photo or remark the program keeps; bounds memory per value.
constexpr std::size_t LongValueLimit = 64u << 20;
// Rows past the table's own count are not read: the count check refuses them.
constexpr std::int64_t ExtraRowsRead = 1;
constexpr unsigned OffsetMask = 0x1FFF;

struct TableCloser {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

bool isInteger(int type) { return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT; }

// A Byte (unsigned), Integer (16 bits) or Long Integer (32 bits) from its
// little-endian bytes in the row.
bool integerOf(int type, const std::string &bytes, std::int64_t *value)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    switch (type) {
    case MDB_BYTE:
        if (bytes.size() != 1)
            return false;
        *value = b[0];
        return true;
    case MDB_INT:
        if (bytes.size() != 2)
            return false;
        *value = static_cast<std::int16_t>(b[0] | b[1] << 8);
        return true;
    case MDB_LONGINT:
        if (bytes.size() != 4)
            return false;
        *value = static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
                                           | std::uint32_t(b[3]) << 24);
        return true;
    default:
        return false;
    }
}

// Jet 4 text (UCS-2, maybe in Jet's compressed form) as UTF-8: at most two
// bytes of UTF-8 per stored byte, so the buffer never cuts it.
std::string utf8Text(MdbHandle *mdb, const std::string &raw, std::vector<char> &buffer)
{
    buffer.resize(raw.size() * 2 + 16);
    const int n = mdb_unicode2ascii(mdb, raw.data(), raw.size(), buffer.data(), buffer.size());
    return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

} // namespace

bool TableReader::read(MdbCatalogEntry *entry)
{
    std::unique_ptr<MdbTableDef, TableCloser> table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get())) {
        m_error = std::string("table definition of ") + entry->object_name + " cannot be read";
        return false;
    }
    const unsigned count = table->num_cols;
    std::vector<OutputDatabase::Column> columns;
    std::vector<MdbColumn *> cols;
    for (unsigned i = 0; i < count; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        cols.push_back(col);
        columns.push_back({col->name, col->col_type, col->col_size});
    }
    const int id = m_out.beginTable(entry->object_name, table->num_rows, columns);
    if (id == 0) {
        m_error = "cannot write the output: " + m_out.error();
        return false;
    }

    // Memo and OLE columns stay unbound: libmdb would follow their chains
    // without any guard. Yes/No, integers, text and binary values are taken
    // from the row's own bytes; the other types (Date/Time above all) bind a
    // buffer of the bind size and come as libmdb formats them.
    std::vector<std::vector<char>> bound(count);
    for (unsigned i = 0; i < count; ++i) {
        const int type = cols[i]->col_type;
        if (type == MDB_MEMO || type == MDB_OLE || type == MDB_BOOL || type == MDB_TEXT || type == MDB_BINARY
            || isInteger(type))
            continue;
        bound[i].assign(m_mdb->bind_size, '\0');
        mdb_bind_column(table.get(), static_cast<int>(i + 1), bound[i].data(), nullptr);
    }
    std::vector<char> text;

    LongValueReader longValues(m_mdb, LongValueLimit);
    std::vector<MdbField> fields(count);
    std::vector<std::string> copies(count);
    std::int64_t rows = 0;
    mdb_rewind_table(table.get());
    while (rows < static_cast<std::int64_t>(table->num_rows) + ExtraRowsRead && mdb_fetch_row(table.get())) {
        ++rows;
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(m_mdb, static_cast<int>(table->cur_row) - 1, &start, &size) != 0
            || mdb_crack_row(table.get(), start & OffsetMask, size, fields.data()) < 0) {
            // The row stays in the output, empty, so that it is counted and named.
            m_out.problem(id, rows, -1, "the row cannot be taken apart again");
            if (!m_out.insertRow(rows)) {
                m_error = "cannot write the output: " + m_out.error();
                return false;
            }
            continue;
        }
        // The long-value reader uses libmdb's second page buffer only, but the
        // row's bytes are copied first all the same.
        for (unsigned i = 0; i < count; ++i) {
            const MdbField &f = fields[i];
            copies[i].clear();
            if (!f.is_null && f.value && f.siz > 0)
                copies[i].assign(static_cast<const char *>(f.value), static_cast<std::size_t>(f.siz));
        }
        for (unsigned i = 0; i < count; ++i) {
            const MdbField &f = fields[i];
            const unsigned c = static_cast<unsigned>(f.colnum) < count ? static_cast<unsigned>(f.colnum) : i;
            const int type = cols[c]->col_type;
            const int position = static_cast<int>(c);
            if (type == MDB_BOOL) {
                // A Yes/No value lives in the null mask: set is Yes.
                m_out.bindInteger(position, f.is_null ? 0 : 1);
                continue;
            }
            if (f.is_null) {
                m_out.bindNull(position);
                continue;
            }
            std::int64_t value = 0;
            if (isInteger(type)) {
                if (integerOf(type, copies[i], &value)) {
                    m_out.bindInteger(position, value);
                } else {
                    m_out.bindNull(position);
                    m_out.problem(id, rows, position, "integer of the wrong size");
                }
            } else if (type == MDB_MEMO || type == MDB_OLE) {
                std::string raw;
                const auto *field = reinterpret_cast<const unsigned char *>(copies[i].data());
                if (!longValues.read(field, copies[i].size(), raw)) {
                    m_out.bindNull(position);
                    m_out.problem(id, rows, position, longValues.reason());
                } else if (type == MDB_MEMO) {
                    m_out.bindText(position, utf8Text(m_mdb, raw, text));
                } else {
                    m_out.bindBlob(position, unwrapOlePicture(raw));
                }
            } else if (type == MDB_TEXT) {
                if (copies[i].size() > static_cast<std::size_t>(cols[c]->col_size)) {
                    m_out.bindNull(position);
                    m_out.problem(id, rows, position, "text longer than its column");
                } else {
                    m_out.bindText(position, utf8Text(m_mdb, copies[i], text));
                }
            } else if (type == MDB_BINARY) {
                m_out.bindBlob(position, copies[i]);
            } else if (!bound[c].empty()) {
                m_out.bindText(position, std::string(bound[c].data(), std::strlen(bound[c].data())));
            } else {
                m_out.bindNull(position);
            }
        }
        if (!m_out.insertRow(rows)) {
            m_error = "cannot write the output: " + m_out.error();
            return false;
        }
    }
    if (!m_out.endTable(id, rows)) {
        m_error = "cannot write the output: " + m_out.error();
        return false;
    }
    return true;
}
