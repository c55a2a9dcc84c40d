#pragma once

#include <QList>
#include <QString>

namespace kvam {

class PackageSource;

// What an import writes package records through: the database file's
// ApplicantMerger or the server's ServerMerger. Records are matched by their
// identity number in its stored form and written in batches, each in a
// transaction of its own; a batch either is stored whole or not at all.
class RecordMerger {
public:
    // Refused: the record is not stored, the next one may be (the words say
    // which value). DatabaseFailed: nothing more can be stored; the words say
    // why. Queued: taken with the batch; whether it updated or added comes
    // from takeOutcomes() once the batch is committed.
    enum class Result { Updated, Added, Refused, DatabaseFailed, Queued };

    virtual ~RecordMerger() = default;

    // Connects to the database the merger was made for.
    virtual bool open() = 0;
    // Prepares the statements for a source with or without z_zkbz.
    // updateStatus: an updated record takes its three flags from the source
    // (a new record always does).
    virtual bool prepare(bool updateStatus, bool withZkbz) = 0;
    virtual QString error() const = 0;
    // Who the changes are from, in the history (the package's file name).
    virtual void setChangeSource(const QString &source) = 0;

    // Stores the current record of source. Refused or DatabaseFailed:
    // nothing of it is stored.
    virtual Result merge(const PackageSource &source) = 0;
    // True when the records merged since the last commit are lost.
    virtual bool transactionLost() const = 0;
    // Records merged since the last commit.
    virtual int pending() const = 0;
    // The identity card number of the record last merged has a wrong check
    // character or birth date (it was merged all the same).
    virtual bool numberFaulty() const = 0;
    // Commits when a batch is full; commit() always.
    virtual bool commitIfFull() = 0;
    virtual bool commit() = 0;
    // After a commit: Updated or Added for each record queued since the
    // commit before, in the order they were merged.
    virtual QList<Result> takeOutcomes() { return {}; }
};

} // namespace kvam
