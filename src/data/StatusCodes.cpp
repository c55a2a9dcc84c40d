/*
 * Reads one status table's codes and names, ordered descending by byteOrder's expression for z_bm,
 * into trimmed pairs.
 */
#include "data/StatusCodes.h"

#include "data/ByteOrder.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

bool loadStatusCodes(const QSqlDatabase &db, const QString &table, QList<QPair<QString, QString>> &items,
                     QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(" select z_bm, z_mc from %1 order by %2 desc ")
                        .arg(table, byteOrder(db, QStringLiteral("z_bm"))))) {
        *error = query.lastError().text();
        return false;
    }
    // Cleared only once the query has run, so a failed exec leaves items untouched.
    items.clear();
    while (query.next())
        items.append({query.value(0).toString().trimmed(), query.value(1).toString().trimmed()});
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace kvam
