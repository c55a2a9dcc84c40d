#include "server/ServerMerger.h"

#include "data/Schema.h"
#include "exchange/PackageSource.h"
#include "server/CopyText.h"
#include "server/PgHandle.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QStringList>

#include <atomic>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <utility>

namespace kvam {

namespace {

constexpr char QueueTable[] = "kvam_import_queue";
constexpr char EmptyQueue[] = "TRUNCATE kvam_import_queue";

std::atomic<void (*)(int)> afterCommitHook{nullptr};
std::atomic<int> batchSize{ServerMerger::BatchSize};

const QStringList flagColumns{QStringLiteral("z_shbz"), QStringLiteral("z_psbz"), QStringLiteral("z_zkbz")};

struct ResultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};
using Reply = std::unique_ptr<PGresult, ResultDeleter>;

schema::Kind kindOf(const QString &column)
{
    for (const schema::Column &c : schema::applicantTable()) {
        if (c.name == column)
            return c.kind;
    }
    return schema::Kind::Text;
}

// A value as COPY's text format takes it: the server reads it as it would
// read the same text as a parameter; a photo goes as its bytes.
void appendValue(QByteArray &line, sqlite3_value *value, schema::Kind kind)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        copy_text::appendNull(line);
    } else if (kind == schema::Kind::Photo) {
        const void *data = type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
        copy_text::appendBytes(line, data, sqlite3_value_bytes(value));
    } else if (type == SQLITE_INTEGER) {
        line += QByteArray::number(sqlite3_value_int64(value));
    } else {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        // A text parameter ended at its first NUL: so does its field.
        copy_text::appendText(line, text, static_cast<int>(qstrnlen(text, sqlite3_value_bytes(value))));
    }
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
    const Reply result(PQexec(m_pg, sql));
    const bool ok = PQresultStatus(result.get()) == PGRES_COMMAND_OK || PQresultStatus(result.get()) == PGRES_TUPLES_OK;
    if (!ok)
        m_error = QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed();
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
    const QStringList &columns = importedColumns();
    const QStringList flags = flagColumns.mid(0, withZkbz ? 3 : 2);
    const QStringList inserted = columns + flags;
    m_kinds.clear();
    QStringList sets;
    for (const QString &c : inserted) {
        m_kinds << static_cast<int>(kindOf(c));
        // The key stays; the flags change only when the caller asks.
        if (c != QLatin1String("z_zjhm") && (updateStatus || !flags.contains(c)))
            sets << c + QStringLiteral(" = EXCLUDED.") + c;
    }
    const QString names = inserted.join(QLatin1Char(','));
    const QString queue = QLatin1String(QueueTable);
    // The queue has grjbxx00's types, so that the server reads each value as
    // it reads it for grjbxx00, without its checks: those come with the
    // insert. kvam_old: the number stored in an older form, if any.
    const QByteArray create =
        QStringLiteral("CREATE TEMPORARY TABLE %1 ON COMMIT DELETE ROWS AS "
                       "SELECT 0 AS kvam_seq, ''::text AS kvam_old, %2 FROM grjbxx00 WITH NO DATA")
            .arg(queue, names)
            .toUtf8();
    if (!exec(create.constData()))
        return false;
    m_copy = QStringLiteral("COPY %1 (kvam_seq, kvam_old, %2) FROM STDIN").arg(queue, names).toUtf8();
    m_rekey = QStringLiteral("UPDATE grjbxx00 AS g SET z_zjhm = q.z_zjhm FROM %1 AS q WHERE q.kvam_old IS NOT NULL "
                             "AND g.z_zjhm = q.kvam_old AND NOT EXISTS "
                             "(SELECT 1 FROM grjbxx00 AS e WHERE e.z_zjhm = q.z_zjhm)")
                  .arg(queue)
                  .toUtf8();
    // In the order of the package, as the file adds them. xmax is 0 on a row
    // version that the statement inserted.
    m_upsert = QStringLiteral("INSERT INTO grjbxx00 (%1) SELECT %1 FROM %2 ORDER BY kvam_seq "
                              "ON CONFLICT (z_zjhm) DO UPDATE SET %3 RETURNING z_zjhm, (xmax = 0)")
                   .arg(names, queue, sets.join(QLatin1Char(',')))
                   .toUtf8();
    return loadUnnormalizedNumbers();
}

bool ServerMerger::loadUnnormalizedNumbers()
{
    m_numbers.reset();
    // Only a number with a lower-case x or a character other than a letter or
    // digit at either end can differ from its stored form; normalizedIdNumber
    // decides.
    const Reply result(PQexec(m_pg, "SELECT z_zjhm, z_zjlx FROM grjbxx00 WHERE z_zjhm LIKE '%x' "
                                    "OR z_zjhm !~ '^[0-9A-Za-z]' OR z_zjhm !~ '[0-9A-Za-z]$'"));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        m_error = QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed();
        return false;
    }
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const QByteArray stored(PQgetvalue(result.get(), row, 0), PQgetlength(result.get(), row, 0));
        const int type = PQgetisnull(result.get(), row, 1) ? 0 : QByteArray(PQgetvalue(result.get(), row, 1)).toInt();
        m_numbers.noteStored(stored, type);
    }
    return true;
}

bool ServerMerger::begin()
{
    if (m_inTransaction)
        return true;
    if (!exec("BEGIN"))
        return false;
    m_inTransaction = true;
    m_sentInTransaction = false;
    const QByteArray source = m_source.toUtf8();
    const QByteArray setting = server_schema::ChangeSourceSetting;
    const char *values[] = {setting.constData(), source.constData()};
    const Reply result(PQexecParams(m_pg, "SELECT set_config($1, $2, true)", 2, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) == PGRES_TUPLES_OK)
        return true;
    m_error = QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed();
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
    m_outcomes.clear();
    return Result::DatabaseFailed;
}

RecordMerger::Result ServerMerger::merge(const PackageSource &source)
{
    static const int numberColumn = static_cast<int>(importedColumns().indexOf(QStringLiteral("z_zjhm")));
    const QString normalized = m_numbers.read(source);
    if (normalized.isEmpty()) {
        m_error = QStringLiteral("z_zjhm为空");
        return Result::Refused;
    }
    // The batch's transaction begins with its first record, so that a lost
    // connection is found there.
    if (!begin())
        return fail();
    const QByteArray number = normalized.toUtf8();
    // A second record of one person: the first goes before it, as on the file.
    if (m_queuedNumbers.contains(number) && !send())
        return fail();

    QByteArray &line = m_queued;
    line += QByteArray::number(m_queuedNumbers.size());
    line += '\t';
    if (const std::optional<QByteArray> old = m_numbers.olderForm(normalized)) {
        // Stored under its old form: the record takes the stored form first.
        copy_text::appendText(line, old->constData(), static_cast<int>(old->size()));
        m_numbers.forget(normalized);
        m_queuedRekey = true;
    } else {
        copy_text::appendNull(line);
    }
    const int columns = static_cast<int>(importedColumns().size());
    for (int i = 0; i < m_kinds.size(); ++i) {
        line += '\t';
        const auto kind = static_cast<schema::Kind>(m_kinds.at(i));
        if (i == numberColumn) {
            copy_text::appendText(line, number.constData(), static_cast<int>(number.size()));
        } else if (i < columns) {
            appendValue(line, source.copied(i), kind);
        } else {
            sqlite3_value *flag = i == columns ? source.shbz() : i == columns + 1 ? source.psbz() : source.zkbz();
            appendValue(line, flag, kind);
        }
    }
    line += '\n';
    m_queuedNumbers.insert(number, static_cast<int>(m_queuedNumbers.size()));
    ++m_pending;
    return Result::Queued;
}

bool ServerMerger::copyQueued()
{
    {
        const Reply started(PQexec(m_pg, m_copy.constData()));
        if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
            m_error = QString::fromUtf8(PQresultErrorMessage(started.get())).trimmed();
            return false;
        }
    }
    bool ok = PQputCopyData(m_pg, m_queued.constData(), static_cast<int>(m_queued.size())) == 1;
    if (!ok)
        m_error = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
    if (PQputCopyEnd(m_pg, ok ? nullptr : "kvam: sending the records failed") != 1 && ok) {
        m_error = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        ok = false;
    }
    while (PGresult *result = PQgetResult(m_pg)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && ok) {
            m_error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            ok = false;
        }
        PQclear(result);
    }
    return ok;
}

bool ServerMerger::upsert()
{
    const Reply result(PQexec(m_pg, m_upsert.constData()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        m_error = QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed();
        return false;
    }
    // Each record's outcome from its own row; a record without one is a
    // fault, never counted as either.
    QList<Result> outcomes(m_queuedNumbers.size(), Result::DatabaseFailed);
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const QByteArray number(PQgetvalue(result.get(), row, 0), PQgetlength(result.get(), row, 0));
        const auto at = m_queuedNumbers.constFind(number);
        if (at == m_queuedNumbers.constEnd() || outcomes.at(*at) != Result::DatabaseFailed)
            break;
        outcomes[*at] = PQgetvalue(result.get(), row, 1)[0] == 't' ? Result::Added : Result::Updated;
    }
    if (PQntuples(result.get()) != outcomes.size() || outcomes.contains(Result::DatabaseFailed)) {
        m_error = QStringLiteral("服务器返回的结果与发送的%1条记录不符").arg(outcomes.size());
        return false;
    }
    m_outcomes += outcomes;
    return true;
}

bool ServerMerger::send()
{
    if (m_queuedNumbers.isEmpty())
        return true;
    // A second send in one transaction finds the first's rows still queued.
    const bool ok = begin() && (!m_sentInTransaction || exec(EmptyQueue)) && copyQueued()
                    && (!m_queuedRekey || exec(m_rekey.constData())) && upsert();
    m_sentInTransaction = true;
    m_queued.clear();
    m_queuedNumbers.clear();
    m_queuedRekey = false;
    return ok;
}

bool ServerMerger::commitIfFull()
{
    if (!m_hold)
        return m_pending < batchSize.load() || commit();
    // Held, a full batch is only sent: the queue stays bounded.
    if (m_queuedNumbers.size() < batchSize.load() || send())
        return true;
    fail();
    return false;
}

bool ServerMerger::commit()
{
    if (m_lost)
        return false;
    if (!send()) {
        fail();
        return false;
    }
    if (m_hold) {
        m_pending = 0;
        m_committedOutcomes += std::exchange(m_outcomes, {});
        return true;
    }
    if (!m_inTransaction)
        return true;
    m_inTransaction = false;
    if (!exec("COMMIT")) {
        if (PQstatus(m_pg) != CONNECTION_OK)
            m_error = QStringLiteral("与服务器的连接已断开：") + QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        m_lost = true;
        return false;
    }
    m_committed += m_pending;
    m_pending = 0;
    m_committedOutcomes += std::exchange(m_outcomes, {});
    if (auto hook = afterCommitHook.load())
        hook(m_committed);
    return true;
}

void ServerMerger::rollBack()
{
    // A connection that is gone took its transaction with it.
    if (m_inTransaction && PQstatus(m_pg) == CONNECTION_OK)
        exec("ROLLBACK");
    m_inTransaction = false;
    m_pending = 0;
    m_outcomes.clear();
    m_committedOutcomes.clear();
}

QList<RecordMerger::Result> ServerMerger::takeOutcomes() { return std::exchange(m_committedOutcomes, {}); }

} // namespace kvam
