#pragma once

#include "OutputDatabase.h"

#include <mdbtools.h>

// Reads one Jet table into the output: its columns, then every row libmdb
// delivers, each value as the column's kind (integers of all four integer
// types as integers, Date/Time as "yyyy-MM-dd", text as UTF-8, memos and OLE
// values through the bounded long-value reader). NULL is told apart from an
// empty value by the row's null mask. A value that cannot be read whole is
// stored as NULL and listed as a problem of its row.
class TableReader {
public:
    TableReader(MdbHandle *mdb, OutputDatabase &out) : m_mdb(mdb), m_out(out) {}

    // False when the table cannot be read at all (error() says why).
    bool read(MdbCatalogEntry *entry);
    const std::string &error() const { return m_error; }

private:
    MdbHandle *m_mdb;
    OutputDatabase &m_out;
    std::string m_error;
};
