#pragma once

#include "exchange/IdNumberMatching.h"
#include "exchange/RecordMerger.h"
#include "server/ServerConfig.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

typedef struct pg_conn PGconn;

namespace kvam {

// Writes package records into grjbxx00 of a server database on a connection
// of its own, with the file's matching: the identity number in its stored
// form, also against a stored number not yet in that form. The server's cost
// is per statement, so records are queued and sent together: COPY into a
// temporary table, one UPDATE for the numbers stored in an older form, one
// INSERT ... ON CONFLICT whose returned rows say which record added and
// which updated. Records are committed in batches of BatchSize. Any error of
// the server ends the merge: it rolls the open batch back by itself, and
// what was committed stays.
class ServerMerger : public RecordMerger {
public:
    static constexpr int BatchSize = 10000;

    explicit ServerMerger(const ServerConfig &config);
    ~ServerMerger() override;
    ServerMerger(const ServerMerger &) = delete;
    ServerMerger &operator=(const ServerMerger &) = delete;

    bool open() override;
    bool prepare(bool updateStatus, bool withZkbz) override;
    QString error() const override { return m_error; }
    void setChangeSource(const QString &source) override { m_source = source; }
    Result merge(const PackageSource &source) override;
    bool transactionLost() const override { return m_lost; }
    int pending() const override { return m_pending; }
    bool numberFaulty() const override { return m_numbers.faulty(); }
    bool commitIfFull() override;
    bool commit() override;
    QList<Result> takeOutcomes() override;

    // Keeps every record in one transaction that is never committed: a full
    // batch is sent, commit() only sends what is queued. What the merge
    // would do can then be read on connectionName(), and rollBack() leaves
    // the server as it was.
    void setHoldTransaction(bool hold) { m_hold = hold; }
    void rollBack();
    QString connectionName() const { return m_connection; }

    // Smaller batches, for tests that need several of them from a small
    // package; 0 restores BatchSize.
    static void setBatchSize(int records);
    // Called after each commit with the records merged so far; for tests
    // that need something to happen between two batches.
    static void setAfterCommitHook(void (*hook)(int committed));

private:
    bool exec(const char *sql);
    bool begin();
    // Sends the queued records; each number occurs once among them, as one
    // statement may change a row only once.
    bool send();
    bool copyQueued();
    bool upsert();
    Result fail();
    bool loadUnnormalizedNumbers();
    void close();

    ServerConfig m_config;
    QString m_connection;
    PGconn *m_pg = nullptr;
    // The server's kind of each column copied, in order.
    QList<int> m_kinds;
    QByteArray m_copy, m_rekey, m_upsert;
    IdNumberMatching m_numbers;
    bool m_hold = false;
    bool m_inTransaction = false;
    bool m_lost = false;
    // The queued records as COPY's lines, their numbers with their place,
    // whether one takes the stored form of its number.
    QByteArray m_queued;
    QHash<QByteArray, int> m_queuedNumbers;
    bool m_queuedRekey = false;
    // Outcomes of the records sent in the open transaction, and of those
    // committed, until taken.
    QList<Result> m_outcomes, m_committedOutcomes;
    bool m_sentInTransaction = false;
    int m_pending = 0;
    int m_committed = 0;
    QString m_source;
    QString m_error;
};

} // namespace kvam
