#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace kvam::history {

// One state of a person's record, with the change that made it.
struct Version {
    // When, by whom and how the record came to be so; empty for the state it
    // had before its history began.
    QString changedAt;
    QString source;
    QString action; // insert, update, or empty
    bool current = false;
    // The values in the order of schema::applicantColumns().
    QVariantList values;
    // Columns that differ from the version before (none for the first, or
    // the first after a deletion).
    QList<int> changed;
};

// A person's versions, oldest first: the record as it was before each
// recorded change, and as it is now. A record that was deleted ends with the
// version before its deletion; deletedAt says when.
class ApplicantHistory {
public:
    bool load(const QSqlDatabase &db, const QString &zjhm, QString *error = nullptr);

    const QList<Version> &versions() const { return m_versions; }
    QString zjhm() const { return m_zjhm; }
    bool exists() const { return m_exists; }
    QString deletedAt() const { return m_deletedAt; }

    // Makes version the record's content again, as a new change: the
    // current record keeps its identity number; a deleted one comes back
    // under the number it had.
    bool restore(const QSqlDatabase &db, int version, QString *error = nullptr) const;

private:
    QString m_zjhm;
    bool m_exists = false;
    QString m_deletedAt;
    QList<Version> m_versions;
};

struct ChangedPerson {
    QString zjhm;
    QString name;
    int changes = 0;
    QString lastChangedAt;
    QString lastSource;
    QString lastAction;
};

// Two values of one column are the same (NULL equals NULL of any type).
bool sameValue(const QVariant &a, const QVariant &b);

// The persons changed on or after since, the most recently changed last.
QList<ChangedPerson> changedSince(const QSqlDatabase &db, const QDate &since, QString *error = nullptr);

} // namespace kvam::history
