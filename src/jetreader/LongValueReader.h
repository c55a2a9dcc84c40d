#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <mdbtools.h>

// Long values (Memo and OLE columns) of a Jet 4 row: a 12-byte header in the
// row, and the data inline after it, in one row of a long-value page, or in a
// chain of such rows. Nothing of the header or the chain is trusted: every
// page and row is checked, the chain may not loop, and its pieces must add up
// to the declared length exactly.
class LongValueReader {
public:
    LongValueReader(MdbHandle *mdb, std::size_t limit) : m_mdb(mdb), m_limit(limit) {}

    // field: the column's bytes in the row (copied out of the data page
    // first: reading the chain uses libmdb's second page buffer only).
    // Returns false with reason() when the value cannot be read whole.
    bool read(const unsigned char *field, std::size_t size, std::string &out);
    const std::string &reason() const { return m_reason; }

private:
    // One row of a long-value page into [*data, *data + *size).
    bool readRow(std::uint32_t pageRow, const unsigned char **data, std::size_t *size);
    bool fail(const std::string &reason);

    MdbHandle *m_mdb;
    std::size_t m_limit;
    std::string m_reason;
};
