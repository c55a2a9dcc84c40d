#include "TableReader.h"

#include "LongValueReader.h"
#include "OlePicture.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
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

bool parseInteger(const char *text, std::int64_t low, std::int64_t high, std::int64_t *value)
{
    errno = 0;
    char *end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < low || n > high)
        return false;
    *value = n;
    return true;
}

bool integerRange(int type, std::int64_t *low, std::int64_t *high)
{
    switch (type) {
    case MDB_BYTE:
        *low = 0;
        *high = 255;
        return true;
    case MDB_INT:
        *low = std::numeric_limits<std::int16_t>::min();
        *high = std::numeric_limits<std::int16_t>::max();
        return true;
    case MDB_LONGINT:
        *low = std::numeric_limits<std::int32_t>::min();
        *high = std::numeric_limits<std::int32_t>::max();
        return true;
    default:
        return false;
    }
}

// Memo text is UCS-2 (maybe in Jet's compressed form): at most 2 bytes of
// UTF-8 per stored byte, so the buffer never cuts it.
std::string memoText(MdbHandle *mdb, const std::string &raw)
{
    std::vector<char> text(raw.size() * 2 + 16);
    const int n = mdb_unicode2ascii(mdb, raw.data(), raw.size(), text.data(), text.size());
    return std::string(text.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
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
    // without any guard. Every other column binds a buffer of the bind size.
    std::vector<std::vector<char>> bound(count);
    std::vector<int> lengths(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        if (cols[i]->col_type == MDB_MEMO || cols[i]->col_type == MDB_OLE)
            continue;
        bound[i].assign(m_mdb->bind_size, '\0');
        mdb_bind_column(table.get(), static_cast<int>(i + 1), bound[i].data(), &lengths[i]);
    }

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
            m_out.problem(id, rows, -1, "the row cannot be taken apart again");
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
            std::int64_t low = 0, high = 0, value = 0;
            if (integerRange(type, &low, &high)) {
                if (parseInteger(bound[c].data(), low, high, &value)) {
                    m_out.bindInteger(position, value);
                } else {
                    m_out.bindNull(position);
                    m_out.problem(id, rows, position, "integer out of its type's range");
                }
            } else if (type == MDB_MEMO || type == MDB_OLE) {
                std::string raw;
                const auto *field = reinterpret_cast<const unsigned char *>(copies[i].data());
                if (!longValues.read(field, copies[i].size(), raw)) {
                    m_out.bindNull(position);
                    m_out.problem(id, rows, position, longValues.reason());
                } else if (type == MDB_MEMO) {
                    m_out.bindText(position, memoText(m_mdb, raw));
                } else {
                    m_out.bindBlob(position, unwrapOlePicture(raw));
                }
            } else if (type == MDB_TEXT) {
                if (copies[i].size() > static_cast<std::size_t>(cols[c]->col_size)) {
                    m_out.bindNull(position);
                    m_out.problem(id, rows, position, "text longer than its column");
                } else {
                    m_out.bindText(position, std::string(bound[c].data(), std::strlen(bound[c].data())));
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
