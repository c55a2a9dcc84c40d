#include "server/PgHandle.h"

#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>

namespace kvam {

PGconn *pgHandle(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // QPSQL hands out its PGconn*, which Qt's type system names after the struct.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

} // namespace kvam
