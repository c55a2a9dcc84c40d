#pragma once

#include "history/Backups.h"
#include "server/ServerConfig.h"

#include <QString>

namespace kvam {

// Puts the server copy called name (a .dump of data/backup) back into the
// database of config with the server's pg_restore, under the operation lock
// and after a pg_dump of the database as it stands. The restore is one
// transaction: when it fails the server stays as it was, and message says
// why. Without pg_dump or pg_restore nothing is done.
bool restoreServer(const ServerConfig &config, const QString &name, const QString &program, QString *message);

// The restore of a copy of the database in use: the server that
// data/server.conf names, or the database file.
bool restoreInUse(const QString &name, const QString &program, QString *message, const backups::Question &ask = {});

} // namespace kvam
