#include "server/ServerMerger.h"

#include "data/Schema.h"
#include "exchange/PackageSource.h"
#include "server/PgHandle.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QStringList>

#include <atomic>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace kvam {

namespace {

constexpr char UpsertStatement[] = "kvam_import_upsert";
constexpr char RekeyStatement[] = "kvam_import_rekey";

std::atomic<void (*)(int)> afterCommitHook{nullptr};
std::atomic<int> batchSize{ServerMerger::BatchSize};

const QStringList flagColumns{QStringLiteral("z_shbz"), QStringLiteral("z_psbz"), QStringLiteral("z_zkbz")};

schema::Kind kindOf(const QString &column)
{
    for (const schema::Column &c : schema::applicantTable()) {
        if (c.name == column)
            return c.kind;
    }
    return schema::Kind::Text;
}

// One parameter of the upsert, as libpq takes it: text, or the bytes of a
// photo in binary format.
struct Parameter {
    QByteArray bytes;
    bool null = true;
    bool binary = false;
};

Parameter parameterOf(sqlite3_value *value, schema::Kind kind)
{
    Parameter p;
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return p;
    p.null = false;
    if (kind == schema::Kind::Photo) {
        p.binary = true;
        const void *data = type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
        p.bytes = QByteArray(static_cast<const char *>(data), sqlite3_value_bytes(value));
    } else if (type == SQLITE_INTEGER) {
        p.bytes = QByteArray::number(sqlite3_value_int64(value));
    } else {
        const unsigned char *text = sqlite3_value_text(value);
        p.bytes = QByteArray(reinterpret_cast<const char *>(text), sqlite3_value_bytes(value));
    }
    return p;
}

} // namespace

ServerMerger::ServerMerger(const ServerConfig &config) : m_config(config) {}

ServerMerger::~ServerMerger() { close(); }

void ServerMerger::setBatchSize(int records) { batchSize = records > 0 ? records : BatchSize; }

void ServerMerger::setAfterCommitHook(void (*hook)(int committed)) { afterCommitHook = hook; }

void ServerMerger::close()
{
    if (m_inTransaction && m_pg && PQstatus(m_pg) == CONNECTION_OK)
        exec("ROLLBACK");
    m_inTransaction = false;
    m_pg = nullptr;
    if (!m_connection.isEmpty())
        ServerConnection::close(m_connection);
    m_connection.clear();
}

bool ServerMerger::exec(const char *sql)
{
    PGresult *result = PQexec(m_pg, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok)
        m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    return ok;
}

bool ServerMerger::open()
{
    close();
    m_connection = QStringLiteral("kvam-import-server");
    m_lost = false;
    m_pending = 0;
    m_committed = 0;
    Failure failure;
    QSqlDatabase db = ServerConnection::openOurs(m_connection, m_config, {}, failure);
    if (!db.isOpen()) {
        m_error = failure.message;
        return false;
    }
    m_pg = pgHandle(db);
    return m_pg != nullptr;
}

bool ServerMerger::prepare(bool updateStatus, bool withZkbz)
{
    m_withZkbz = withZkbz;
    const QStringList &columns = importedColumns();
    const QStringList flags = flagColumns.mid(0, withZkbz ? 3 : 2);
    const QStringList inserted = columns + flags;
    m_kinds.clear();
    QStringList marks, sets;
    for (const QString &c : inserted) {
        m_kinds << static_cast<int>(kindOf(c));
        marks << QStringLiteral("$%1").arg(marks.size() + 1);
        // The key stays; the flags change only when the caller asks.
        if (c != QLatin1String("z_zjhm") && (updateStatus || !flags.contains(c)))
            sets << c + QStringLiteral(" = EXCLUDED.") + c;
    }
    m_parameterCount = static_cast<int>(inserted.size());
    // xmax is 0 on a row version that the statement inserted.
    const QByteArray upsert =
        QStringLiteral("INSERT INTO grjbxx00 (%1) VALUES (%2) ON CONFLICT (z_zjhm) DO UPDATE "
                       "SET %3 RETURNING (xmax = 0)")
            .arg(inserted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')), sets.join(QLatin1Char(',')))
            .toUtf8();
    const char *rekey = "UPDATE grjbxx00 SET z_zjhm = $1 WHERE z_zjhm = $2 AND NOT EXISTS "
                        "(SELECT 1 FROM grjbxx00 WHERE z_zjhm = $1)";
    for (const auto &[name, sql, count] :
         {std::tuple{UpsertStatement, upsert.constData(), m_parameterCount}, std::tuple{RekeyStatement, rekey, 2}}) {
        PGresult *result = PQprepare(m_pg, name, sql, count, nullptr);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok)
            m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (!ok)
            return false;
    }
    return loadUnnormalizedNumbers();
}

bool ServerMerger::loadUnnormalizedNumbers()
{
    m_numbers.reset();
    // Only a number with a lower-case x or a character other than a letter or
    // digit at either end can differ from its stored form; normalizedIdNumber
    // decides.
    PGresult *result = PQexec(m_pg, "SELECT z_zjhm, z_zjlx FROM grjbxx00 WHERE z_zjhm LIKE '%x' "
                                    "OR z_zjhm !~ '^[0-9A-Za-z]' OR z_zjhm !~ '[0-9A-Za-z]$'");
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        return false;
    }
    for (int row = 0; row < PQntuples(result); ++row) {
        const QByteArray stored(PQgetvalue(result, row, 0), PQgetlength(result, row, 0));
        const int type = PQgetisnull(result, row, 1) ? 0 : QByteArray(PQgetvalue(result, row, 1)).toInt();
        m_numbers.noteStored(stored, type);
    }
    PQclear(result);
    return true;
}

bool ServerMerger::begin()
{
    if (m_inTransaction)
        return true;
    if (!exec("BEGIN")) {
        fail();
        return false;
    }
    m_inTransaction = true;
    const QByteArray source = m_source.toUtf8();
    const QByteArray setting = server_schema::ChangeSourceSetting;
    const char *values[] = {setting.constData(), source.constData()};
    PGresult *result = PQexecParams(m_pg, "SELECT set_config($1, $2, true)", 2, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok)
        m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (ok)
        return true;
    fail();
    return false;
}

RecordMerger::Result ServerMerger::fail()
{
    // A failed statement aborts the transaction: the batch is gone.
    if (PQstatus(m_pg) != CONNECTION_OK)
        m_error = QStringLiteral("与服务器的连接已断开：") + QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
    else if (m_inTransaction)
        PQclear(PQexec(m_pg, "ROLLBACK"));
    m_inTransaction = false;
    m_lost = true;
    return Result::DatabaseFailed;
}

RecordMerger::Result ServerMerger::merge(const PackageSource &source)
{
    if (!begin()) {
        m_lost = true;
        return Result::DatabaseFailed;
    }
    static const int numberColumn = static_cast<int>(importedColumns().indexOf(QStringLiteral("z_zjhm")));
    const QString normalized = m_numbers.read(source);
    if (normalized.isEmpty()) {
        m_error = QStringLiteral("z_zjhm为空");
        return Result::Refused;
    }
    const QByteArray number = normalized.toUtf8();
    if (const std::optional<QByteArray> old = m_numbers.olderForm(normalized)) {
        // Stored under its old form: the record takes the stored form first.
        const char *values[] = {number.constData(), old->constData()};
        PGresult *result = PQexecPrepared(m_pg, RekeyStatement, 2, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok)
            m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (!ok)
            return fail();
        m_numbers.forget(normalized);
    }

    std::vector<Parameter> parameters(static_cast<size_t>(m_parameterCount));
    const int columns = static_cast<int>(importedColumns().size());
    for (int i = 0; i < m_parameterCount; ++i) {
        const auto kind = static_cast<schema::Kind>(m_kinds.at(i));
        if (i == numberColumn) {
            parameters[i] = {number, false, false};
        } else if (i < columns) {
            parameters[i] = parameterOf(source.copied(i), kind);
        } else {
            sqlite3_value *flag = i == columns ? source.shbz() : i == columns + 1 ? source.psbz() : source.zkbz();
            parameters[i] = parameterOf(flag, kind);
        }
    }
    std::vector<const char *> values(parameters.size());
    std::vector<int> lengths(parameters.size()), formats(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        values[i] = parameters[i].null ? nullptr : parameters[i].bytes.constData();
        lengths[i] = static_cast<int>(parameters[i].bytes.size());
        formats[i] = parameters[i].binary ? 1 : 0;
    }
    PGresult *result =
        PQexecPrepared(m_pg, UpsertStatement, m_parameterCount, values.data(), lengths.data(), formats.data(), 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1) {
        m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        return fail();
    }
    const bool added = PQgetvalue(result, 0, 0)[0] == 't';
    PQclear(result);
    ++m_pending;
    return added ? Result::Added : Result::Updated;
}

bool ServerMerger::commitIfFull() { return m_pending < batchSize.load() || commit(); }

bool ServerMerger::commit()
{
    if (!m_inTransaction)
        return !m_lost;
    m_inTransaction = false;
    if (!exec("COMMIT")) {
        if (PQstatus(m_pg) != CONNECTION_OK)
            m_error = QStringLiteral("与服务器的连接已断开：") + QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        m_lost = true;
        return false;
    }
    m_committed += m_pending;
    m_pending = 0;
    if (auto hook = afterCommitHook.load())
        hook(m_committed);
    return true;
}

} // namespace kvam
