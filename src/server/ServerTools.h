#pragma once

#include <QString>

namespace kvam {

// The path of one of PostgreSQL's client programs (pg_dump, pg_restore): on
// PATH, or where Debian keeps them beside the server's version; empty when
// neither has it.
QString serverTool(const QString &name);

} // namespace kvam
