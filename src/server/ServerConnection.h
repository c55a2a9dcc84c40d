#pragma once

#include "app/Failure.h"
#include "server/ServerConfig.h"

#include <QSqlDatabase>
#include <QString>

namespace kvam {

// A named QPSQL connection to the database of a ServerConfig. Like the file's
// connections, it belongs to the thread that opened it.
class ServerConnection {
public:
    // What the database holds.
    enum class Content {
        Empty, // no table at all: a push may fill it
        Ours,  // our tables, of this version
    };

    // Opens the connection; password empty leaves it to libpq (~/.pgpass,
    // PGPASSWORD), then to the password of the run (ServerPassword), which
    // may be asked for here. On failure returns an invalid connection, leaves none
    // behind, and fills failure: the server cannot be reached, the password
    // is wrong or missing, the database or the user does not exist.
    static QSqlDatabase open(const QString &connectionName, const ServerConfig &config, const QString &password,
                             Failure &failure);
    static void close(const QString &connectionName);
    // Opens db, a clone of a connection opened here (QSqlDatabase::
    // cloneDatabase keeps its password), with the settings of ours.
    static bool openClone(QSqlDatabase &db, QString *error);

    // Whether db is empty or ours; false with failure when it holds another
    // program's tables, or ours of a version this program does not know.
    static bool inspect(QSqlDatabase &db, Content &content, Failure &failure);

    // open, then inspect that it is ours.
    static QSqlDatabase openOurs(const QString &connectionName, const ServerConfig &config, const QString &password,
                                 Failure &failure);

    // The schema version in db, or 0 when it has none.
    static int schemaVersion(QSqlDatabase &db);
    // The server's version text: "PostgreSQL 15.18".
    static QString serverVersion(QSqlDatabase &db);
};

} // namespace kvam
