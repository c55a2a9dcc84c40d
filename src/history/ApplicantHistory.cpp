/*
 * Rebuilds a person's record history from the history table and the live grjbxx00 row, restores a
 * chosen version, and lists the persons changed since a date. load fills m_versions; each version
 * holds the values after one change and the indexes of the columns that differ from the version
 * before. restore writes one version back inside a single transaction whose change source is
 * RestoreSource. Every values list follows schema::applicantColumns in order, so a column index
 * means the same column everywhere.
 */
#include "history/ApplicantHistory.h"

#include "data/Schema.h"
#include "history/ChangeSource.h"
#include "history/HistorySchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam::history {

namespace {

// One history row; values follows the order of applicantColumns.
struct Entry {
    QString changedAt, source, action;
    int photosKept = 0;
    QVariantList values;
};

// Returns -1 when the column is not in the list.
int columnIndex(const char *column)
{
    return static_cast<int>(schema::applicantColumns().indexOf(QString::fromLatin1(column)));
}

// An empty photo is bound as no bytes, not as NULL.
QVariant bindable(const QVariant &value)
{
    // A non-null empty byte array becomes a zero-length value; NULL and other values pass through
    // as they are.
    if (!value.isNull() && value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
        return QByteArray("", 0);
    return value;
}

bool fail(const QSqlQuery &q, QString *error)
{
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

// A NULL and a non-NULL value differ; two NULLs are equal even when their types differ.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // NULL is NULL whatever type the driver gave it.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

bool ApplicantHistory::load(const QSqlDatabase &db, const QString &zjhm, QString *error)
{
    // State is reset first, so a failed query leaves no versions and no live row.
    m_zjhm = zjhm;
    m_versions.clear();
    m_exists = false;
    m_deletedAt.clear();
    const QString columns = schema::applicantColumns().join(QLatin1Char(','));
    const qsizetype count = schema::applicantColumns().size();

    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM grjbxx00 WHERE z_zjhm = ?").arg(columns));
    q.addBindValue(zjhm);
    if (!q.exec())
        return fail(q, error);
    QVariantList current;
    // With no live row, m_exists stays false and current stays empty.
    if (q.next()) {
        m_exists = true;
        for (int i = 0; i < count; ++i)
            current << q.value(i);
    }
    // Entries under an earlier form of the number belong to the person too.
    q.prepare(QStringLiteral(
                  "SELECT changed_at, source, action, photos_kept, %1 FROM %2 WHERE person = ? OR person IN "
                  "(SELECT z_zjhm FROM %2 WHERE person = ? AND action = 'update' AND z_zjhm IS DISTINCT FROM person) "
                  "ORDER BY id")
                  .arg(columns, QLatin1String(HistoryTable)));
    // The same number is bound twice: once for person, and once for the subquery that finds its
    // earlier numbers.
    q.addBindValue(zjhm);
    q.addBindValue(zjhm);
    if (!q.exec())
        return fail(q, error);
    QList<Entry> entries;
    while (q.next()) {
        // Values start at column 4, after the four fixed columns.
        Entry e{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(), {}};
        for (int i = 0; i < count; ++i)
            e.values << q.value(4 + i);
        entries << e;
    }

    // Insert entries carry no stored values.
    auto holdsValues = [](const Entry &e) { return e.action != QLatin1String("insert"); };
    // Each version, with the entry whose photos_kept refers to the next one.
    QList<int> keptBits;
    // When the first entry stores values, those values are the oldest version, the one before any
    // recorded change. With no entries but a live row, the live row is the only version.
    if (!entries.isEmpty() && holdsValues(entries.first())) {
        m_versions << Version{{}, {}, {}, false, entries.first().values, {}};
        keptBits << entries.first().photosKept;
    } else if (entries.isEmpty() && m_exists) {
        m_versions << Version{{}, {}, {}, true, current, {}};
        keptBits << 0;
    }
    for (qsizetype j = 0; j < entries.size(); ++j) {
        const Entry &e = entries.at(j);
        // m_deletedAt keeps a delete's time only when no non-delete entry follows it.
        if (e.action == QLatin1String("delete")) {
            m_deletedAt = e.changedAt;
            continue;
        }
        m_deletedAt.clear();
        const bool last = j + 1 == entries.size();
        // Each entry's version takes its values from the next entry, or from the live row for the
        // last entry. For example, update@t1 (stores A), update@t2 (stores B) and live C give the
        // versions A, t1→B and t2→C.
        if (!last && !holdsValues(entries.at(j + 1)))
            continue;
        m_versions << Version{e.changedAt, e.source, e.action, last, last ? current : entries.at(j + 1).values, {}};
        keptBits << (last ? 0 : entries.at(j + 1).photosKept);
        // If the last entry has no live row behind it, its version is dropped.
        if (last && !m_exists)
            m_versions.removeLast(), keptBits.removeLast();
    }
    // A photo the change left alone was not stored again: it is the next version's.
    static const int personal = columnIndex("z_grzp");
    static const int certificate = columnIndex("z_zjzp");
    // Copies go from newest to oldest, so a photo kept through several changes travels down. With
    // kept bits on versions 0 and 1, version 1 takes version 2's photo, and then version 0 takes
    // that same photo.
    for (qsizetype i = m_versions.size() - 2; i >= 0; --i) {
        if (keptBits.at(i) & PersonalPhotoKept)
            m_versions[i].values[personal] = m_versions.at(i + 1).values.at(personal);
        if (keptBits.at(i) & CertificatePhotoKept)
            m_versions[i].values[certificate] = m_versions.at(i + 1).values.at(certificate);
    }
    // An insert version lists no changed columns; every other version compares each column with
    // the version before it.
    for (qsizetype i = 1; i < m_versions.size(); ++i) {
        if (m_versions.at(i).action == QLatin1String("insert"))
            continue;
        for (int c = 0; c < count; ++c) {
            if (!sameValue(m_versions.at(i - 1).values.at(c), m_versions.at(i).values.at(c)))
                m_versions[i].changed << c;
        }
    }
    return true;
}

bool ApplicantHistory::restore(const QSqlDatabase &db, int version, QString *error) const
{
    // An index outside 0 to size−1 is refused before any write.
    if (version < 0 || version >= m_versions.size()) {
        if (error)
            *error = QStringLiteral("没有这个版本");
        return false;
    }
    const QStringList &columns = schema::applicantColumns();
    const QVariantList &values = m_versions.at(version).values;
    static const int key = columnIndex("z_zjhm");
    QSqlQuery q(db);
    // Records q's error, then rolls back.
    auto failed = [&] {
        fail(q, error);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // IMMEDIATE takes SQLite's write lock at the start. Setting the change source, writing the row
    // and clearing the source all happen in one transaction.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(q, error);
    if (!setChangeSource(db, QString::fromUtf8(RestoreSource), error)) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    // An existing row gets every column except z_zjhm, and is found by m_zjhm. A missing row is
    // inserted with every column, including the stored z_zjhm.
    if (m_exists) {
        QStringList sets;
        for (const QString &c : columns) {
            if (c != QLatin1String("z_zjhm"))
                sets << c + QStringLiteral(" = ?");
        }
        q.prepare(QStringLiteral("UPDATE grjbxx00 SET %1 WHERE z_zjhm = ?").arg(sets.join(QLatin1Char(','))));
        for (int i = 0; i < columns.size(); ++i) {
            if (i != key)
                q.addBindValue(bindable(values.at(i)));
        }
        q.addBindValue(m_zjhm);
    } else {
        q.prepare(QStringLiteral("INSERT INTO grjbxx00 (%1) VALUES (%2)")
                      .arg(columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(',')));
        for (const QVariant &v : values)
            q.addBindValue(bindable(v));
    }
    if (!q.exec())
        return failed();
    if (!clearChangeSource(db, error)) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        return failed();
    return true;
}

// Groups the history entries on or after since by person, keeping their count and the last entry's
// id. The name comes from the live row, else from the newest non-null history name, else it is
// empty. Rows are ordered by the last entry. The date is bound as yyyy-MM-dd text. On a query
// error the list is empty and error is set.
QList<ChangedPerson> changedSince(const QSqlDatabase &db, const QDate &since, QString *error)
{
    QList<ChangedPerson> persons;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT h.person, coalesce((SELECT trim(z_xm) FROM grjbxx00 WHERE z_zjhm = h.person), "
                             "(SELECT trim(z_xm) FROM %1 WHERE person = h.person AND z_xm IS NOT NULL "
                             "ORDER BY id DESC LIMIT 1), ''), h.n, l.changed_at, l.source, l.action "
                             "FROM (SELECT person, count(*) AS n, max(id) AS last FROM %1 WHERE changed_at >= ? "
                             "GROUP BY person) AS h JOIN %1 AS l ON l.id = h.last ORDER BY h.last")
                  .arg(QLatin1String(HistoryTable)));
    q.addBindValue(since.toString(QStringLiteral("yyyy-MM-dd")));
    if (!q.exec()) {
        fail(q, error);
        return persons;
    }
    while (q.next()) {
        persons << ChangedPerson{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(),
                                 q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    }
    return persons;
}

} // namespace kvam::history
