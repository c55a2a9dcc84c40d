#include "edit/ChangeTransaction.h"

#include "history/ChangeSource.h"
#include "server/ServerSchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

namespace {

bool run(QSqlDatabase db, const QString &statement, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    if (error) {
        // A connection the server dropped may leave no error of its own.
        *error = query.lastError().text().trimmed();
        if (error->isEmpty())
            *error = db.isOpen() ? QStringLiteral("%1 failed").arg(statement)
                                 : QStringLiteral("the connection to the database is closed");
    }
    return false;
}

} // namespace

ChangeTransaction::~ChangeTransaction() { rollback(); }

bool ChangeTransaction::begin(const QString &source, QString *error, bool immediate)
{
    const bool server = isServer();
    if (!run(m_db, server || !immediate ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    m_open = true;
    QString why;
    const bool named =
        server ? server_schema::setChangeSource(m_db, source, &why) : history::setChangeSource(m_db, source, &why);
    if (!named) {
        if (error)
            *error = why;
        rollback();
        return false;
    }
    return true;
}

bool ChangeTransaction::commit(QString *error)
{
    if (!m_open) {
        if (error)
            *error = QStringLiteral("no transaction");
        return false;
    }
    // On the file the source stays in a table: clear it, so that another
    // program's change is never put down to this one.
    QString why;
    if (!isServer() && !history::clearChangeSource(m_db, &why)) {
        if (error)
            *error = why;
        rollback();
        return false;
    }
    if (!run(m_db, QStringLiteral("COMMIT"), error)) {
        rollback();
        return false;
    }
    m_open = false;
    return true;
}

void ChangeTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

} // namespace kvam
