// The data package reader: a ZIP (unpacked as an import unpacks it) or the
// database inside one, walked as an import walks it.
#include "FuzzInput.h"
#include "exchange/PackageArchive.h"
#include "exchange/PackageSource.h"

#include <QFile>

#include <sqlite3.h>

using namespace kvam;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString database = fuzz::writeInput("input", data, size);
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        const QString unpacked = fuzz::programDirectory() + QStringLiteral("/temp/kvam.mdb");
        QFile::remove(unpacked);
        if (extractPackageDatabase(database, unpacked) != UnpackFailure::None)
            return 0;
        database = unpacked;
    }
    for (const bool allRecords : {true, false}) {
        PackageSource source;
        if (source.open(database, allRecords) != PackageSource::Failure::None)
            continue;
        qint64 walked = 0;
        while (source.next()) {
            ++walked;
            source.entry().size();
            if (!source.problem().isEmpty())
                continue;
            for (int i = 0; i < importedColumns().size(); ++i)
                sqlite3_value_bytes(source.copied(i));
            sqlite3_value_type(source.shbz());
            sqlite3_value_type(source.psbz());
            if (source.hasZkbz())
                sqlite3_value_type(source.zkbz());
        }
        // The count said beforehand is what the walk gives, unless it failed.
        if (!source.failed() && walked != source.count())
            __builtin_trap();
    }
    return 0;
}
