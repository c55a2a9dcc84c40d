/*
 * Reads a long value from its field header: the bytes sit inline after the header, in one
 * long-value row, or in a chain of rows where each row's first four bytes point at the next.
 * readRow loads a page into libmdb's alternate page buffer and checks its row offset table before
 * it returns a pointer into that buffer, so the data it gives is valid only until the next
 * readRow. fail stores a reason and returns false, so each failing path leaves reason() set, and a
 * chain may leave out partly filled.
 */
#include "LongValueReader.h"

#include <cstring>
#include <unordered_set>

namespace {

std::uint32_t le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

unsigned le16(const unsigned char *p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// Inline: the data follows the header in the field; single row: the header points at one row;
// neither flag: a chain. Both flags together are refused. The low 30 bits hold the length.
constexpr std::uint32_t InlineFlag = 0x80000000u;
constexpr std::uint32_t SingleRowFlag = 0x40000000u;
constexpr std::uint32_t LengthMask = 0x3FFFFFFFu;
constexpr std::size_t HeaderSize = 12;
// The low 13 bits of an offset-table entry give where the row starts in the page; RowFlags are the
// entry's top two bits.
constexpr unsigned OffsetMask = 0x1FFF;
constexpr unsigned RowFlags = 0xC000; // moved (lookup) and deleted rows

} // namespace

bool LongValueReader::fail(const std::string &reason)
{
    m_reason = reason;
    return false;
}

bool LongValueReader::readRow(std::uint32_t pageRow, const unsigned char **data, std::size_t *size)
{
    // The page number sits in the high 24 bits and the row in the low 8: 0x00012A03 is page 298,
    // row 3.
    const std::uint32_t page = pageRow >> 8;
    const unsigned row = pageRow & 0xFF;
    const auto pageSize = static_cast<std::size_t>(m_mdb->fmt->pg_size);
    if (page == 0)
        return fail("long value points at the file header");
    // Only the alternate buffer is used, so the data page holding the caller's row stays loaded; a
    // short read means the page lies past the end of the file.
    if (mdb_read_alt_pg(m_mdb, page) != static_cast<ssize_t>(pageSize))
        return fail("long-value page " + std::to_string(page) + " lies beyond the end of the file");
    const unsigned char *buf = m_mdb->alt_pg_buf;
    if (buf[0] != MDB_PAGE_DATA || std::memcmp(buf + 4, "LVAL", 4) != 0)
        return fail("page " + std::to_string(page) + " is not a long-value page");
    const std::size_t rco = m_mdb->fmt->row_count_offset;
    const unsigned count = le16(buf + rco);
    const std::size_t tableEnd = rco + 2 + 2 * std::size_t(count);
    if (row >= count || tableEnd > pageSize)
        return fail("long-value page " + std::to_string(page) + " has no row " + std::to_string(row));
    // The offset table follows the two-byte row count, with two bytes per row.
    const unsigned entry = le16(buf + rco + 2 + 2 * row);
    if (entry & RowFlags)
        return fail("long-value row " + std::to_string(page) + ":" + std::to_string(row) + " is deleted or moved");
    const std::size_t start = entry & OffsetMask;
    // Rows fill the page from its end downward, so a row ends where the row before it starts, and
    // row 0 ends at the page end. With a 4096-byte page, row 0 at 4000 and row 1 at 3900, row 1
    // spans 3900 to 4000.
    const std::size_t end = row == 0 ? pageSize : (le16(buf + rco + 2 * row) & OffsetMask);
    // A start inside the offset table, or not before its end, means the offsets overlap or run
    // backwards.
    if (start < tableEnd || start >= end || end > pageSize)
        return fail("long-value row " + std::to_string(page) + ":" + std::to_string(row) + " has broken offsets");
    *data = buf + start;
    *size = end - start;
    return true;
}

bool LongValueReader::read(const unsigned char *field, std::size_t size, std::string &out)
{
    out.clear();
    m_reason.clear();
    if (size == 0)
        return true; // a non-NULL empty value
    if (size < HeaderSize)
        return fail("long-value header cut short");
    const std::uint32_t word = le32(field);
    const std::uint32_t length = word & LengthMask;
    // The length is checked before any page is read or memory reserved, so a forged header cannot
    // make the reader gather more than m_limit bytes.
    if (length > m_limit)
        return fail("long value declares " + std::to_string(length) + " bytes, more than the limit");

    if ((word & InlineFlag) && (word & SingleRowFlag))
        return fail("long-value header has unknown flags");
    if (word & InlineFlag) {
        if (size != HeaderSize + length)
            return fail("inline long value of " + std::to_string(size - HeaderSize) + " bytes declares "
                        + std::to_string(length));
        out.assign(reinterpret_cast<const char *>(field + HeaderSize), length);
        return true;
    }
    // A stored value has only the header in the row; the page and row of its data are at offset 4.
    if (size != HeaderSize)
        return fail("long-value header of a stored value has trailing bytes");

    std::uint32_t pageRow = le32(field + 4);
    const unsigned char *data = nullptr;
    std::size_t rowSize = 0;
    if (word & SingleRowFlag) {
        if (!readRow(pageRow, &data, &rowSize))
            return false;
        if (rowSize != length)
            return fail("long-value row of " + std::to_string(rowSize) + " bytes declares " + std::to_string(length));
        out.assign(reinterpret_cast<const char *>(data), rowSize);
        return true;
    }

    // A chain: each row starts with the page and row of the next one.
    out.reserve(length);
    // Each page and row may be visited once; meeting one again means the chain loops.
    std::unordered_set<std::uint32_t> visited;
    while (out.size() < length) {
        if (pageRow == 0)
            return fail("long-value chain ends after " + std::to_string(out.size()) + " of " + std::to_string(length)
                        + " bytes");
        if (!visited.insert(pageRow).second)
            return fail("long-value chain runs in a loop");
        if (!readRow(pageRow, &data, &rowSize))
            return false;
        // Four bytes or fewer hold nothing beyond the pointer to the next piece.
        if (rowSize <= 4)
            return fail("long-value chain has an empty piece");
        // With a declared 5000 bytes, rows of 4004 and 1004 bytes add 4000 and 1000 and end
        // exactly; a second row of 1100 bytes would overrun.
        if (out.size() + (rowSize - 4) > length)
            return fail("long-value chain runs past its declared " + std::to_string(length) + " bytes");
        pageRow = le32(data);
        out.append(reinterpret_cast<const char *>(data + 4), rowSize - 4);
    }
    // Once all declared bytes are in, the last piece must point nowhere.
    if (pageRow != 0)
        return fail("long-value chain goes on past its declared " + std::to_string(length) + " bytes");
    return true;
}
