/*
 * Opens a connection to the configured server and leaves it inside a read-only REPEATABLE READ
 * transaction, so later queries all see one snapshot.
 */
#include "server/ServerSnapshot.h"

#include "server/ServerConfig.h"
#include "server/ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace kvam {

QSqlDatabase openServerSnapshot(const QString &connectionName, const QString &appDir, const QString &failureMessage,
                                Failure &failure)
{
    QString error;
    const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(appDir), &error);
    if (!config) {
        failure = {error, {}};
        return {};
    }
    QSqlDatabase db = ServerConnection::openOurs(connectionName, *config, {}, failure);
    if (!db.isOpen())
        return {};
    QSqlQuery snapshot(db);
    // SET TRANSACTION must come before any other statement of the transaction for its isolation
    // level to hold. On failure the connection is closed, so the caller gets a closed database.
    if (!db.transaction()
        || !snapshot.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))) {
        failure = {failureMessage, snapshot.lastError().text() + db.lastError().text()};
        db.close();
        return {};
    }
    return db;
}

} // namespace kvam
