#pragma once

#include "exchange/IdNumberMatching.h"
#include "exchange/RecordMerger.h"
#include "server/ServerConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

typedef struct pg_conn PGconn;

namespace kvam {

// Writes package records into grjbxx00 of a server database on a connection
// of its own, with the file's matching: the identity number in its stored
// form, also against a stored number not yet in that form. Each record is one
// INSERT ... ON CONFLICT that says whether it added or updated; records are
// committed in batches of BatchSize. Any error of the server ends the merge:
// it rolls the open batch back by itself, and what was committed stays.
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

    // Smaller batches, for tests that need several of them from a small
    // package; 0 restores BatchSize.
    static void setBatchSize(int records);
    // Called after each commit with the records merged so far; for tests
    // that need something to happen between two batches.
    static void setAfterCommitHook(void (*hook)(int committed));

private:
    bool exec(const char *sql);
    bool begin();
    Result fail();
    bool loadUnnormalizedNumbers();
    void close();

    ServerConfig m_config;
    QString m_connection;
    PGconn *m_pg = nullptr;
    // The server's kind of each column of the upsert, in parameter order.
    QList<int> m_kinds;
    int m_parameterCount = 0;
    IdNumberMatching m_numbers;
    bool m_withZkbz = false;
    bool m_inTransaction = false;
    bool m_lost = false;
    int m_pending = 0;
    int m_committed = 0;
    QString m_source;
    QString m_error;
};

} // namespace kvam
