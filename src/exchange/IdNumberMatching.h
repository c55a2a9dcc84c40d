#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

namespace kvam {

class PackageSource;

// How an import matches package records to stored persons by identity
// number, the same into the database file and into the server: a record's
// number in its stored form (normalizedIdNumber), and the stored numbers not
// yet in that form, found by it, so that one person never becomes two.
class IdNumberMatching {
public:
    // Starts a merge: no stored numbers noted; today for the birth-date check.
    void reset();
    // Notes a stored number with its document type when it is not in its
    // stored form (the first of several that share one).
    void noteStored(const QByteArray &stored, int documentType);
    // The stored number in an older form that number (in stored form) stands
    // for, if any; forget() once the record has taken the stored form.
    std::optional<QByteArray> olderForm(const QString &number) const;
    void forget(const QString &number) { m_older.remove(number); }

    // The number of the current record of source in its stored form; empty
    // when it has none, and then the record is refused.
    QString read(const PackageSource &source);
    // The identity card number last read has a wrong check character or
    // birth date.
    bool faulty() const { return m_faulty; }

private:
    QHash<QString, QByteArray> m_older;
    QDate m_today;
    bool m_faulty = false;
};

} // namespace kvam
