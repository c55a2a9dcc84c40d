#pragma once

#include "exchange/IdNumberMatching.h"
#include "exchange/RecordMerger.h"
#include "exchange/SqliteStatement.h"

#include <QString>
#include <memory>

namespace kvam {

class PackageSource;

// Writes package records into grjbxx00 of the main database on a connection
// of its own. Records are matched by their identity number in its stored
// form (normalizedIdNumber), also against a stored number that is not yet in
// that form, so one person never becomes two; the number is stored in that
// form. Records are written
// in transactions of at most BatchSize records: a crash or kill at any moment
// leaves the database as of its last commit, never with half a record.
class ApplicantMerger : public RecordMerger {
public:
    static constexpr int BatchSize = 10000;

    // databaseFile: what open() connects to.
    explicit ApplicantMerger(const QString &databaseFile = {}) : m_file(databaseFile) {}
    ~ApplicantMerger() override;
    ApplicantMerger(const ApplicantMerger &) = delete;
    ApplicantMerger &operator=(const ApplicantMerger &) = delete;

    // Opens the database file; false for a file that cannot be written.
    bool connect(const QString &databaseFile);
    bool open() override { return connect(m_file); }
    // Prepares the statements for a source with or without z_zkbz.
    // updateStatus: an updated record takes its three flags from the source
    // (a new record always does).
    bool prepare(bool updateStatus, bool withZkbz) override;
    void close();
    QString error() const override { return m_error; }
    // Who the changes are from, in the history (the package's file name).
    void setChangeSource(const QString &source) override { m_source = source; }
    // Keeps every record in one transaction that is never committed: what
    // the merge would do can be read on this connection, then rollBack()
    // leaves the database as it was.
    void setHoldTransaction(bool hold) { m_hold = hold; }
    void rollBack();
    sqlite3 *handle() const { return m_db; }

    // Stores the current record of source. Refused or DatabaseFailed:
    // nothing of it is stored.
    Result merge(const PackageSource &source) override;
    // True when the records merged since the last commit are lost: the
    // database rolled the transaction back by itself (disk full, I/O error).
    bool transactionLost() const override { return m_lost; }
    // Records merged since the last commit.
    int pending() const override { return m_pending; }
    // The identity card number of the record last merged has a wrong check
    // character or birth date (it was merged all the same).
    bool numberFaulty() const override { return m_numbers.faulty(); }
    // Commits when a batch is full; commit() always.
    bool commitIfFull() override;
    bool commit() override;

private:
    bool begin();
    Result fail(SqliteStatement &statement, int resultCode);
    bool exec(const char *sql);
    bool loadUnnormalizedNumbers();
    // SQLite's result code of the update or insert of the current record.
    int update(const PackageSource &source, const QByteArray &number);
    int insert(const PackageSource &source, const QByteArray &number);
    int bindFlags(SqliteStatement &statement, int parameter, const PackageSource &source) const;

    QString m_file;
    QString m_connection;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<SqliteStatement> m_update, m_rekey, m_insert;
    IdNumberMatching m_numbers;
    int m_columnCount = 0;
    int m_numberColumn = -1;
    bool m_withZkbz = false;
    bool m_updateStatus = false;
    bool m_inTransaction = false;
    bool m_lost = false;
    bool m_hold = false;
    int m_pending = 0;
    QString m_source;
    QString m_error;
};

} // namespace kvam
