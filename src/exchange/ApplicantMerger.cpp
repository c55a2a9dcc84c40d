#include "exchange/ApplicantMerger.h"

#include "data/Database.h"
#include "exchange/PackageSource.h"
#include "history/ChangeSource.h"

#include <QStringList>

#include <sqlite3.h>

namespace kvam {

namespace {

QString marks(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QLatin1Char(','));
}

// The test that GLOB '*x' OR NOT GLOB '[0-9A-Za-z]*[0-9A-Za-z]' made, in a
// tenth of its time over a million numbers.
bool mayDifferFromStoredForm(QByteArrayView number)
{
    if (number.isEmpty())
        return false;
    auto alphanumeric = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    return number.back() == 'x' || !alphanumeric(number.front()) || !alphanumeric(number.back());
}

const QStringList flagColumns{QStringLiteral("z_shbz"), QStringLiteral("z_psbz"), QStringLiteral("z_zkbz")};

} // namespace

ApplicantMerger::~ApplicantMerger() { close(); }

void ApplicantMerger::close()
{
    if (m_inTransaction)
        exec("ROLLBACK");
    m_inTransaction = false;
    m_update.reset();
    m_rekey.reset();
    m_insert.reset();
    m_db = nullptr;
    if (!m_connection.isEmpty())
        closeSqlite(m_connection);
    m_connection.clear();
}

bool ApplicantMerger::exec(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return true;
    m_error = databaseFailureText(rc, QString::fromUtf8(message ? message : sqlite3_errmsg(m_db)));
    sqlite3_free(message);
    return false;
}

bool ApplicantMerger::connect(const QString &databaseFile)
{
    close();
    m_connection = QStringLiteral("kvam-import-main");
    m_lost = false;
    m_pending = 0;
    QSqlDatabase db = openSqlite(m_connection, databaseFile, {}, &m_error);
    if (!db.isOpen())
        return false;
    m_db = sqliteHandle(db);
    // SQLite opens a write-protected file for reading without a word.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        m_error = databaseFailureText(SQLITE_READONLY, QString());
        return false;
    }
    // The index pages of a large table stay in memory between lookups.
    return exec("PRAGMA cache_size=-65536");
}

bool ApplicantMerger::prepare(bool updateStatus, bool withZkbz)
{
    m_withZkbz = withZkbz;
    m_updateStatus = updateStatus;

    const QStringList &columns = importedColumns();
    m_columnCount = static_cast<int>(columns.size());
    m_numberColumn = static_cast<int>(columns.indexOf(QStringLiteral("z_zjhm")));
    QStringList flags = flagColumns.mid(0, withZkbz ? 3 : 2);

    // The key is set only where a record was found under a number not yet in
    // its stored form: setting it costs an index update on every record.
    QStringList sets;
    for (const QString &c : columns) {
        if (c != QLatin1String("z_zjhm"))
            sets << c + QStringLiteral("=?");
    }
    if (updateStatus) {
        for (const QString &c : flags)
            sets << c + QStringLiteral("=?");
    }
    m_update = std::make_unique<SqliteStatement>(
        m_db, QStringLiteral("UPDATE grjbxx00 SET %1 WHERE z_zjhm = ?").arg(sets.join(QLatin1Char(','))));
    m_rekey =
        std::make_unique<SqliteStatement>(m_db, QStringLiteral("UPDATE grjbxx00 SET z_zjhm = ? WHERE z_zjhm = ?"));
    const QStringList inserted = columns + flags;
    m_insert = std::make_unique<SqliteStatement>(
        m_db, QStringLiteral("INSERT INTO grjbxx00 (%1) VALUES (%2)")
                  .arg(inserted.join(QLatin1Char(',')), marks(static_cast<int>(inserted.size()))));
    for (const auto *statement : {m_update.get(), m_rekey.get(), m_insert.get()}) {
        if (!statement->isValid()) {
            m_error = statement->error();
            return false;
        }
    }
    return loadUnnormalizedNumbers();
}

bool ApplicantMerger::loadUnnormalizedNumbers()
{
    m_numbers.reset();
    // Only a number with a lower-case x or a character other than a letter or
    // digit at either end can differ from its stored form: picked out of the
    // key's index alone (SQLite reads the narrow index, not the table), and
    // normalizedIdNumber decides.
    SqliteStatement scan(m_db, QStringLiteral("SELECT z_zjhm FROM grjbxx00"));
    SqliteStatement type(m_db, QStringLiteral("SELECT z_zjlx FROM grjbxx00 WHERE z_zjhm = ?"));
    int rc;
    while ((rc = scan.step()) == SQLITE_ROW) {
        if (!mayDifferFromStoredForm(scan.textView(0)))
            continue;
        const QByteArray stored = scan.text(0);
        type.bindText(1, stored);
        if (type.step() != SQLITE_ROW)
            break;
        m_numbers.noteStored(stored, sqlite3_value_int(type.value(0)));
        type.reset();
    }
    if (rc != SQLITE_DONE) {
        m_error = rc == SQLITE_ROW ? type.error() : scan.error();
        return false;
    }
    return true;
}

bool ApplicantMerger::begin()
{
    if (m_inTransaction)
        return true;
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    m_inTransaction = true;
    if (history::setChangeSource(m_db, m_source, &m_error))
        return true;
    exec("ROLLBACK");
    m_inTransaction = false;
    return false;
}

void ApplicantMerger::rollBack()
{
    if (m_inTransaction)
        exec("ROLLBACK");
    m_inTransaction = false;
    m_pending = 0;
}

ApplicantMerger::Result ApplicantMerger::fail(SqliteStatement &statement, int resultCode)
{
    const QString why = statement.error();
    statement.reset();
    // Some errors make SQLite roll the whole transaction back.
    if (m_inTransaction && sqlite3_get_autocommit(m_db)) {
        m_inTransaction = false;
        m_lost = true;
    }
    if (refusesOnlyTheRow(resultCode) && !m_lost) {
        m_error = why;
        return Result::Refused;
    }
    m_error = databaseFailureText(resultCode, why);
    return Result::DatabaseFailed;
}

int ApplicantMerger::update(const PackageSource &source, const QByteArray &number)
{
    m_update->reset();
    int p = 1;
    for (int i = 0; i < m_columnCount; ++i) {
        if (i != m_numberColumn)
            m_update->bindBorrowed(p++, source.copied(i));
    }
    if (m_updateStatus)
        p = bindFlags(*m_update, p, source);
    m_update->bindText(p, number);
    return m_update->step();
}

int ApplicantMerger::insert(const PackageSource &source, const QByteArray &number)
{
    int p = 1;
    for (int i = 0; i < m_columnCount; ++i) {
        if (i != m_numberColumn)
            m_insert->bindBorrowed(p++, source.copied(i));
        else
            m_insert->bindText(p++, number);
    }
    bindFlags(*m_insert, p, source);
    return m_insert->step();
}

int ApplicantMerger::bindFlags(SqliteStatement &statement, int parameter, const PackageSource &source) const
{
    statement.bindValue(parameter++, source.shbz());
    statement.bindValue(parameter++, source.psbz());
    if (m_withZkbz)
        statement.bindValue(parameter++, source.zkbz());
    return parameter;
}

ApplicantMerger::Result ApplicantMerger::merge(const PackageSource &source)
{
    if (!begin()) {
        m_lost = true;
        return Result::DatabaseFailed;
    }
    const QString normalized = m_numbers.read(source);
    if (normalized.isEmpty()) {
        m_error = QStringLiteral("z_zjhm为空");
        return Result::Refused;
    }
    const QByteArray number = normalized.toUtf8();
    // An update finds the record by itself: one lookup of the key, where a
    // look first would take two for every record already there.
    int result = update(source, number);
    const std::optional<QByteArray> older =
        result == SQLITE_DONE && sqlite3_changes(m_db) == 0 ? m_numbers.olderForm(normalized) : std::nullopt;
    if (older) {
        // Found under its old form: the record takes the stored form first.
        m_rekey->bindText(1, number);
        m_rekey->bindText(2, *older);
        const int rekeyed = m_rekey->step();
        if (rekeyed != SQLITE_DONE)
            return fail(*m_rekey, rekeyed);
        m_rekey->reset();
        m_numbers.forget(normalized);
        result = update(source, number);
    }
    if (result != SQLITE_DONE)
        return fail(*m_update, result);
    const bool found = sqlite3_changes(m_db) > 0;
    m_update->reset();
    if (!found) {
        result = insert(source, number);
        if (result != SQLITE_DONE)
            return fail(*m_insert, result);
        m_insert->reset();
    }
    ++m_pending;
    return found ? Result::Updated : Result::Added;
}

bool ApplicantMerger::commitIfFull() { return m_hold || m_pending < BatchSize || commit(); }

bool ApplicantMerger::commit()
{
    if (!m_inTransaction)
        return !m_lost;
    if (m_hold)
        return true;
    m_inTransaction = false;
    if (history::clearChangeSource(m_db, &m_error) && exec("COMMIT")) {
        m_pending = 0;
        return true;
    }
    const QString why = m_error;
    if (!sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
    m_error = why;
    m_lost = true;
    return false;
}

} // namespace kvam
