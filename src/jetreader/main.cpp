// kvam-jet-reader: reads a Jet 4 file of the Windows edition with libmdb and
// writes what it read into a new SQLite file (OutputDatabase.h). libmdb trusts
// the file it reads, so the program runs this in a process of its own, under
// limits on memory, processor time and file size, and checks the output
// before it takes anything from it.
//
//   kvam-jet-reader JET-FILE OUTPUT-FILE [TABLE...]
//
// Reads the named tables (names compared without regard to case), or every
// user table when none is named. Exit status 0: the output is complete; 1: the
// file was refused (the output's jet_failure says why); 2: wrong usage or the
// output could not be written.

#include "OutputDatabase.h"
#include "TableReader.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Text columns hold at most 255 characters (765 bytes of UTF-8), and memos
// are read apart from the bound buffers, so libmdb's default is large
// enough; smaller sizes crash inside libmdb. libmdb allocates this much for
// every text value it converts.
constexpr std::size_t BindSize = MDB_BIND_SIZE;

struct HandleCloser {
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};

bool wanted(const std::vector<std::string> &tables, const char *name)
{
    if (tables.empty())
        return true;
    for (const std::string &t : tables) {
        if (strcasecmp(t.c_str(), name) == 0)
            return true;
    }
    return false;
}

int refuse(OutputDatabase &out, const std::string &reason) { return out.fail(reason) ? 1 : 2; }

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const std::vector<std::string> tables(argv + 3, argv + argc);
    // One thread, and nobody asks how much memory SQLite holds: no locks
    // around its every allocation.
    sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    OutputDatabase out;
    if (!out.create(argv[2]))
        return 2;

    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(argv[1], MDB_NOFLAGS));
    if (!mdb)
        return refuse(out, "open: not a readable Jet file");
    if (mdb->f->jet_version != MDB_VER_JET4)
        return refuse(out, "version: not a Jet 4 file");
    mdb_set_bind_size(mdb.get(), BindSize);
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d");
    mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(mdb.get());

    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        return refuse(out, "catalog: the list of tables cannot be read");
    std::vector<MdbCatalogEntry *> entries;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        if (!out.catalogEntry(entry->object_name))
            return 2;
        if (wanted(tables, entry->object_name))
            entries.push_back(entry);
    }

    TableReader reader(mdb.get(), out);
    for (MdbCatalogEntry *entry : entries) {
        if (!reader.read(entry))
            return refuse(out, "table: " + reader.error());
    }
    return out.finish(static_cast<int>(mdb->f->jet_version)) ? 0 : 2;
}
