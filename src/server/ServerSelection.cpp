/*
 * Turns the current selection into a condition on the server's grjbxx00. The joined expression
 * lines go to SQLite's dialect, then to PostgreSQL's, and EXPLAIN on db has the server parse and
 * plan the condition without running it. Each failure refuses the selection and returns an empty
 * string.
 */
#include "server/ServerSelection.h"

#include "platform/SqlDialect.h"
#include "server/ServerCondition.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

QString ServerSelection::where(CurrentSelection &selection, QSqlDatabase &db)
{
    if (!selection.isValid())
        return {};
    const QString sqlite = jetToSqlite(selection.expressionLines().join(QLatin1Char('\n')));
    QString reason;
    const QString translated = ServerCondition::translate(sqlite, &reason);
    if (translated.isEmpty()) {
        selection.refuse(reason, QStringLiteral("not translated for the server: ") + reason);
        return {};
    }
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("EXPLAIN SELECT count(*) FROM grjbxx00 WHERE ") + translated)) {
        selection.refuse(QStringLiteral("数据库不能执行此条件"),
                         probe.lastError().text() + QLatin1Char('\n') + translated);
        return {};
    }
    return translated;
}

} // namespace kvam
