#pragma once

#include "server/ServerConfig.h"

#include <QString>

namespace kvam {

// The server password of this run. Where libpq finds none (no ~/.pgpass, no
// PGPASSWORD) and the server wants one, the clerk is asked once per run
// through ui(); what was given is kept for the run's other connections (the
// row loader's, the code cache's), never written anywhere.
class ServerPassword {
public:
    // Whether to ask at all: the programs do, tests give their passwords.
    static void setAsking(bool asking);
    // The password that opened a connection in this run; empty before.
    static QString remembered();
    static void remember(const QString &password);
    // Asks once per run, on the main thread only; empty when not asked or
    // when the clerk gave none.
    static QString ask(const ServerConfig &config);
    // Forgets the password and that it was asked for.
    static void reset();
};

} // namespace kvam
