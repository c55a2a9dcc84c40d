#pragma once

#include "history/Backups.h"
#include "server/ServerConfig.h"

namespace kvam {

// A copy of the server database before an import: the server's own pg_dump
// in its custom format (pg_restore takes it back), into data/backup/ named
// like the file's copies but ending in .dump. Without pg_dump the copy is not
// made: ok, with no file and the reason in message. A dump that fails is not
// ok.
backups::Made dumpServer(const ServerConfig &config, const QString &what);

} // namespace kvam
