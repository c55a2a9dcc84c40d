#pragma once

#include "data/Schema.h"
#include "exchange/SqliteStatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

namespace kvam {

// The 43 columns an import copies into every merged record, in order: the
// columns of grjbxx00 but the three review flags.
const QStringList &importedColumns();

// The applicants of an unpacked package database, opened read-only with
// SQLite's defensive settings: nothing in the file can run code or write.
// Only the named stored columns of a real table are read, and every record
// is checked against the columns of our schema before it may be stored.
class PackageSource {
public:
    enum class Failure { None, NotDatabase, NoApplicantTable, MissingColumns, ComputedColumns, ReadFailed };

    // The largest value SQLite hands out of a package: a larger one is
    // refused with its record without being read whole.
    static constexpr int ValueLimit = 32 << 20;

    PackageSource() = default;
    ~PackageSource();
    PackageSource(const PackageSource &) = delete;
    PackageSource &operator=(const PackageSource &) = delete;

    // Opens file and prepares "select ... from grjbxx00 " (+ " where z_shbz = 1"
    // unless allRecords). The table must be a real table, without generated
    // columns, with the 43 columns and z_shbz, z_psbz; z_zkbz counts only
    // when spelled exactly so.
    Failure open(const QString &file, bool allRecords);
    void close();

    // The missing or generated columns after MissingColumns or ComputedColumns.
    QStringList faultyColumns() const { return m_faulty; }
    // SQLite's words about a failure.
    QString error() const { return m_error; }

    // The number of records the walk will deliver.
    qint64 count() const { return m_count; }
    bool hasZkbz() const { return m_withZkbz; }

    // Moves to the next record: true on a record; false at the end or on a
    // read error (then failed() is true).
    bool next();
    bool failed() const { return m_failed; }

    // Why the current record may not be stored ("z_xm超过8个字符"), or an
    // empty text. The values of a refused record are not to be stored.
    QString problem() const { return m_problem; }

    // Column i of importedColumns() of the current record.
    sqlite3_value *copied(int i) const;
    sqlite3_value *shbz() const;
    sqlite3_value *psbz() const;
    sqlite3_value *zkbz() const;
    QByteArray number() const;
    // The list entry of the record: z_zjhm + "-" + z_xm.
    QString entry() const;

private:
    QString baseSql(const QString &select) const;
    bool prepareRows();
    void checkRow();
    void describeOversized();

    QString m_connection;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<SqliteStatement> m_rows;
    // The columns read, in select order: importedColumns(), then the flags.
    QList<schema::Column> m_read;
    QList<int> m_textColumns;
    bool m_allRecords = false;
    bool m_withZkbz = false;
    qint64 m_count = 0;
    // Records delivered so far: where the walk resumes after an oversized one.
    qint64 m_delivered = 0;
    bool m_failed = false;
    bool m_oversized = false;
    QByteArray m_oversizedNumber, m_oversizedName;
    QString m_problem;
    QStringList m_faulty;
    QString m_error;
};

} // namespace kvam
