#include "data/IdNumberCollisions.h"

#include "data/IdNumber.h"

#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace kvam {

namespace {

bool fail(const QSqlQuery &query, QString *error)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

bool storedInAnotherForm(const QSqlDatabase &db, const QString &normalized, QString &stored, QString *error)
{
    stored.clear();
    // Only a number with a lower-case x or a character other than a letter
    // or digit at either end can differ from its stored form; the key's
    // index alone gives those.
    QSqlQuery scan(db);
    scan.setForwardOnly(true);
    // A server knows no glob: the same patterns as regular expressions.
    const bool server = db.driverName() == QLatin1String("QPSQL");
    if (!scan.exec(QStringLiteral("select z_zjhm, z_zjlx from grjbxx00 where z_zjhm in (select z_zjhm from grjbxx00 "
                                  "where %1)")
                       .arg(server ? QStringLiteral("z_zjhm ~ 'x$' or z_zjhm !~ '^[0-9A-Za-z].*[0-9A-Za-z]$'")
                                   : QStringLiteral("z_zjhm glob '*x' or z_zjhm not glob '[0-9A-Za-z]*[0-9A-Za-z]'"))))
        return fail(scan, error);
    while (scan.next()) {
        const QString zjhm = scan.value(0).toString();
        if (zjhm != normalized && normalizedIdNumber(zjhm, scan.value(1).toInt()) == normalized) {
            stored = zjhm;
            return true;
        }
    }
    return !scan.lastError().isValid() || fail(scan, error);
}

bool findIdNumberCollisions(const QSqlDatabase &db, QList<IdNumberCollision> &collisions, QString *error)
{
    collisions.clear();
    // Stored numbers are unique, so every collision holds a number that is
    // not in its normalised form: one scan finds those few, and the key
    // finds what each of them collides with.
    QMap<QString, QList<IdNumberCollision>> groups;
    QSqlQuery scan(db);
    scan.setForwardOnly(true);
    if (!scan.exec(QStringLiteral("select z_zjhm, z_xm, z_zjlx from grjbxx00 order by z_zjhm")))
        return fail(scan, error);
    while (scan.next()) {
        const QString zjhm = scan.value(0).toString();
        const int zjlx = scan.value(2).toInt();
        const QString normalized = normalizedIdNumber(zjhm, zjlx);
        if (normalized != zjhm)
            groups[normalized].append({normalized, zjhm, scan.value(1).toString().trimmed(), zjlx});
    }
    if (scan.lastError().isValid())
        return fail(scan, error);

    QSqlQuery exact(db);
    if (!exact.prepare(QStringLiteral("select z_zjhm, z_xm, z_zjlx from grjbxx00 where z_zjhm = :z")))
        return fail(exact, error);
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        QList<IdNumberCollision> &group = it.value();
        exact.bindValue(QStringLiteral(":z"), it.key());
        if (!exact.exec())
            return fail(exact, error);
        if (exact.next())
            group.prepend(
                {it.key(), exact.value(0).toString(), exact.value(1).toString().trimmed(), exact.value(2).toInt()});
        if (group.size() < 2)
            continue;
        std::sort(group.begin(), group.end(),
                  [](const IdNumberCollision &a, const IdNumberCollision &b) { return a.zjhm < b.zjhm; });
        collisions << group;
    }
    return true;
}

} // namespace kvam
