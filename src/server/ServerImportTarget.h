#pragma once

#include "server/ServerConfig.h"

#include <optional>

namespace kvam {

// The server database an import writes into, set by the caller that chose
// it before the import starts; none: the database file.
void setImportServer(const std::optional<ServerConfig> &config);
std::optional<ServerConfig> importServer();

// A line every import log of the run begins with (why no backup was made);
// empty for none.
void setImportNote(const QString &note);
QString importNote();

} // namespace kvam
