/*
 * Loads rows of a result on a worker thread. load drops a request whose generation is no longer
 * the shared current one, opens or reuses a connection cloned from the request's source, runs
 * fetch and emits loaded with the rows or the error. The clone is kept under a name unique to this
 * loader and is released when the source changes or the loader is destroyed.
 */
#include "data/RowLoader.h"

#include "data/ByteOrder.h"
#include "data/Database.h"
#include "data/RowDecoding.h"
#include "server/ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace kvam {

// The loader's address makes its connection name distinct from that of any other loader alive at
// the same time.
RowLoader::RowLoader(std::shared_ptr<const std::atomic<quint64>> currentGeneration)
    : m_currentGeneration(std::move(currentGeneration)),
      m_name(QStringLiteral("kvam-rows-%1").arg(reinterpret_cast<quintptr>(this)))
{
}

RowLoader::~RowLoader() { release(); }

bool RowLoader::fetch(const QSqlDatabase &db, const QString &statement, int keyColumn, const QStringList &keys,
                      QHash<QString, QVariantList> *rows, QString *error, const RowDecoding *decoding)
{
    if (keys.isEmpty())
        return true;
    QStringList marks(keys.size(), QStringLiteral("?"));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The statement is wrapped as a subquery and filtered on z_zjhm, with one bound placeholder
    // per key. The rows are then keyed by the value in keyColumn, so a later row with the same key
    // replaces an earlier one.
    if (!query.prepare(QStringLiteral("SELECT * FROM (\n%1\n) AS r WHERE z_zjhm IN (%2)")
                           .arg(statement, marks.join(QLatin1Char(','))))) {
        *error = query.lastError().text();
        return false;
    }
    for (const QString &key : keys)
        query.addBindValue(key);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values << (decoding ? decoding->value(c, query.value(c)) : query.value(c));
        rows->insert(values.value(keyColumn).toString(), values);
    }
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

QSqlDatabase RowLoader::connection(const QString &source, QString *error)
{
    if (source != m_source)
        release();
    if (QSqlDatabase::contains(m_name))
        return QSqlDatabase::database(m_name, false);
    // The overload by name may clone a connection of another thread.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(source, m_name);
    // A server clone reports its own failure through error, so the driver's message is taken only
    // for a file connection.
    const bool opened = isServerConnection(db) ? ServerConnection::openClone(db, error) : db.open();
    if (!opened) {
        if (!isServerConnection(db))
            *error = db.lastError().text();
        // The local handle is emptied before closeSqlite, so that no copy of the connection is
        // still held when it is closed by name.
        db = QSqlDatabase();
        closeSqlite(m_name);
        return {};
    }
    // As every connection of the program: a double-quoted text is a name.
    if (sqlite3 *handle = sqliteHandle(db)) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
    m_source = source;
    return db;
}

void RowLoader::load(const RowRequest &request)
{
    if (request.generation != m_currentGeneration->load())
        return;
    RowResult result;
    result.request = request;
    QSqlDatabase db = connection(request.connection, &result.error);
    result.ok = db.isOpen()
                && fetch(db, request.statement, request.keyColumn, request.keys, &result.rows, &result.error,
                         request.decoding.get());
    Q_EMIT loaded(result);
}

void RowLoader::release()
{
    closeSqlite(m_name);
    m_source.clear();
}

} // namespace kvam
