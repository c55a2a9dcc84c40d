/*
 * Detects a PostgreSQL connection by its Qt driver name and adds a byte-wise collation only there.
 */
#include "data/ByteOrder.h"

namespace kvam {

bool isServerConnection(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

QString byteOrder(const QSqlDatabase &db, const QString &expression)
{
    return isServerConnection(db) ? expression + QStringLiteral(" COLLATE \"C\"") : expression;
}

} // namespace kvam
