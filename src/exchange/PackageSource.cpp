/*
 * Reads the applicant records of a package database so that an import can check them and copy them
 * value by value. open() checks that grjbxx00 is a stored table with stored columns and every
 * needed column, counts the records, and prepares one select whose last column is a problem code
 * computed by schema::problemSql. next() steps that select, and checkRow() turns the code, or text
 * that is not valid UTF-8, into problem text. A record over ValueLimit is refused, and the walk
 * resumes after it by preparing the select again with an offset of m_delivered. The value
 * accessors read the current row and mean something only after next() returned true.
 */
#include "exchange/PackageSource.h"

#include "data/Database.h"
#include "platform/VisibleText.h"

#include <QHash>

#include <sqlite3.h>

namespace kvam {

namespace {

// Keeps the applicant columns in their schema order and drops each review flag wherever it stands.
QStringList withoutReviewFlags()
{
    QStringList columns = schema::applicantColumns();
    for (const QString &flag : schema::reviewFlags())
        columns.removeAll(flag);
    return columns;
}

} // namespace

const QStringList &importedColumns()
{
    static const QStringList columns = withoutReviewFlags();
    return columns;
}

namespace {

int zjhmColumn()
{
    // Computed once on first use. Because the select lists importedColumns() first, this position
    // in that list is also the column's position in each row.
    static const int column = static_cast<int>(importedColumns().indexOf(QStringLiteral("z_zjhm")));
    return column;
}

int xmColumn()
{
    static const int column = static_cast<int>(importedColumns().indexOf(QStringLiteral("z_xm")));
    return column;
}

// Relies on applicantTable() and applicantColumns() listing the columns in the same order, since
// the position found in one is read from the other.
const schema::Column &applicantColumn(const QString &name)
{
    const QList<schema::Column> &columns = schema::applicantTable();
    return columns.at(schema::applicantColumns().indexOf(name));
}

} // namespace

PackageSource::~PackageSource() { close(); }

// The statement goes before the connection it was prepared on is closed. A connection that still
// holds a live statement cannot be closed cleanly.
void PackageSource::close()
{
    m_rows.reset();
    m_db = nullptr;
    if (!m_connection.isEmpty())
        closeSqlite(m_connection);
    m_connection.clear();
}

// Example: baseSql("count(*)") without allRecords gives "select count(*) from grjbxx00 " followed
// by the where clause. Callers append limit and offset after it, so the where clause must stay
// last.
QString PackageSource::baseSql(const QString &select) const
{
    QString sql = QStringLiteral("select ") + select + QStringLiteral(" from grjbxx00 ");
    // The flag is compared only when it is a number, so that no value of it
    // is ever read whole.
    if (!m_allRecords)
        sql += QStringLiteral("\n where typeof(z_shbz) = 'integer' and z_shbz = 1");
    return sql;
}

PackageSource::Failure PackageSource::open(const QString &file, bool allRecords)
{
    // Every field is reset first, so that a failed open leaves nothing behind from a file opened
    // before.
    close();
    m_allRecords = allRecords;
    m_withZkbz = false;
    m_count = 0;
    m_delivered = 0;
    m_failed = false;
    m_faulty.clear();
    m_read.clear();
    m_textColumns.clear();
    m_connection = QStringLiteral("kvam-import-package");
    QSqlDatabase db = openSqlite(m_connection, file, {.readOnly = true, .untrusted = true}, &m_error);
    if (!db.isOpen())
        return Failure::NotDatabase;
    m_db = sqliteHandle(db);
    // From here on, any text or blob longer than ValueLimit (32 MiB) makes a step fail with
    // SQLITE_TOOBIG instead of handing the value out; next() handles that case.
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, ValueLimit);

    // A view or a virtual table could compute rows without end; only a
    // stored table is read.
    SqliteStatement table(m_db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' "
                                               "AND lower(name) = 'grjbxx00' AND rootpage > 0"));
    if (table.step() != SQLITE_ROW) {
        m_error = table.error();
        return Failure::NotDatabase;
    }
    if (table.integer(0) == 0)
        return Failure::NoApplicantTable;

    // Column names are found as the database engine finds them, without
    // regard to case; only z_zkbz must be spelled exactly. A generated
    // column computes its value on reading: none is accepted.
    SqliteStatement info(m_db, QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo('grjbxx00')"));
    // Maps the lower-case name to the name as stored, so the lookups below ignore case the way
    // SQLite does.
    QHash<QString, QString> byName;
    int rc;
    while ((rc = info.step()) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(info.text(0));
        // A non-zero hidden flag from table_xinfo marks a generated or hidden column. Each such
        // column is listed in m_faulty.
        if (info.integer(1) != 0)
            m_faulty << name;
        byName.insert(name.toLower(), name);
        if (name == QLatin1String("z_zkbz"))
            m_withZkbz = true;
    }
    if (rc != SQLITE_DONE) {
        m_error = info.error();
        return Failure::NotDatabase;
    }
    if (!m_faulty.isEmpty())
        return Failure::ComputedColumns;

    QStringList wanted = importedColumns();
    wanted << QStringLiteral("z_shbz") << QStringLiteral("z_psbz");
    for (const QString &c : wanted) {
        if (!byName.contains(c))
            m_faulty << c;
    }
    if (!m_faulty.isEmpty())
        return Failure::MissingColumns;
    // z_zkbz is added only after the check for missing columns, so its absence is never a fault.
    // It comes after z_shbz and z_psbz, which is where zkbz() reads it.
    if (m_withZkbz)
        wanted << QStringLiteral("z_zkbz");
    // m_read follows the select order exactly. m_textColumns holds positions in that order, which
    // checkRow() uses directly as column numbers.
    for (const QString &c : wanted) {
        m_read << applicantColumn(c);
        if (m_read.last().kind == schema::Kind::Text || m_read.last().kind == schema::Kind::Memo)
            m_textColumns << static_cast<int>(m_read.size() - 1);
    }

    // The count uses the same where clause as the walk, so next() can compare the records it
    // delivered with this number at the end.
    SqliteStatement count(m_db, baseSql(QStringLiteral("count(*)")));
    if (count.step() != SQLITE_ROW) {
        m_error = count.error();
        return Failure::ReadFailed;
    }
    m_count = count.integer(0);
    return prepareRows() ? Failure::None : Failure::ReadFailed;
}

bool PackageSource::prepareRows()
{
    QStringList names;
    for (const schema::Column &c : m_read)
        names << c.name;
    // The problem code becomes the column just after those in m_read, at index m_read.size(),
    // which is where checkRow() reads it.
    QString sql = baseSql(names.join(QLatin1Char(',')) + QLatin1Char(',') + schema::problemSql(m_read));
    // In SQLite, OFFSET needs a LIMIT, and -1 means no limit. Example: after 5 records, one of
    // them refused as oversized, "limit -1 offset 5" resumes at the sixth record.
    if (m_delivered > 0)
        sql += QStringLiteral("\n limit -1 offset %1").arg(m_delivered);
    m_rows = std::make_unique<SqliteStatement>(m_db, sql);
    if (!m_rows->isValid()) {
        m_error = m_rows->error();
        return false;
    }
    return true;
}

bool PackageSource::next()
{
    // Clears what the previous record left, so a clean record reports no problem.
    m_problem.clear();
    m_oversized = false;
    const int rc = m_rows->step();
    if (rc == SQLITE_ROW) {
        ++m_delivered;
        checkRow();
        return true;
    }
    // describeOversized() reads at offset m_delivered before it is incremented, which is the
    // refused record itself. The method then returns true with m_problem set, so the caller lists
    // the record as refused. If the select cannot be prepared again, the walk fails.
    if (rc == SQLITE_TOOBIG) {
        // The record is refused without its values; the walk goes on after it.
        describeOversized();
        ++m_delivered;
        if (prepareRows())
            return true;
    } else if (rc == SQLITE_DONE) {
        // A damaged file can end its walk early without an error: the records
        // it hides would be lost without a word.
        if (m_delivered == m_count)
            return false;
        m_error = QStringLiteral("the walk gave %1 of the %2 records counted: the file is damaged")
                      .arg(m_delivered)
                      .arg(m_count);
    } else {
        m_error = m_rows->error();
    }
    m_failed = true;
    return false;
}

void PackageSource::checkRow()
{
    // The code encodes the column and the problem: code / 2 is the position in m_read and the
    // parity picks the problem. Example: code 7 is column 3, and odd means OutOfBounds.
    const int problemColumn = static_cast<int>(m_read.size());
    if (!m_rows->isNull(problemColumn)) {
        const qint64 code = m_rows->integer(problemColumn);
        const schema::Column &c = m_read.at(static_cast<qsizetype>(code / 2));
        const auto problem = code % 2 == 0 ? schema::Problem::WrongType : schema::Problem::OutOfBounds;
        const int at = static_cast<int>(code / 2);
        // A value that is NULL or only whitespace counts as blank, so problemText can word the
        // problem for an empty value.
        const bool blank = m_rows->isNull(at) || m_rows->text(at).trimmed().isEmpty();
        m_problem = schema::problemText(c, problem, blank);
        return;
    }
    // SQLite keeps text as it was given; ours is always well-formed UTF-8.
    for (int i : m_textColumns) {
        if (m_rows->isText(i) && !isValidUtf8(m_rows->textView(i))) {
            m_problem = m_read.at(i).name + QStringLiteral("不是有效的UTF-8文本");
            return;
        }
    }
}

void PackageSource::describeOversized()
{
    m_oversized = true;
    m_oversizedNumber.clear();
    m_oversizedName.clear();
    // Offset m_delivered still points at the refused record, because next() increments it only
    // after this call.
    const QString at = QStringLiteral("\n limit 1 offset %1").arg(m_delivered);
    // Number and name are each read by their own query. A value that cannot be read, for example
    // because it is itself too large, stays empty.
    for (const auto &[column, into] : {std::pair{"z_zjhm", &m_oversizedNumber}, std::pair{"z_xm", &m_oversizedName}}) {
        SqliteStatement value(m_db, baseSql(QLatin1String(column)) + at);
        if (value.step() == SQLITE_ROW)
            *into = value.text(0);
    }
    m_problem = QStringLiteral("记录超过大小上限");
    // Names the first column whose length is over the limit, or whose length cannot be computed.
    // If no column is found, the general text set above stays.
    for (const schema::Column &c : m_read) {
        SqliteStatement length(m_db, baseSql(QStringLiteral("length(%1)").arg(c.name)) + at);
        const int rc = length.step();
        if (rc == SQLITE_TOOBIG || (rc == SQLITE_ROW && length.integer(0) > ValueLimit)) {
            m_problem = schema::problemText(c, schema::Problem::OutOfBounds);
            return;
        }
    }
}

sqlite3_value *PackageSource::copied(int i) const { return m_rows->value(i); }
// The flags follow the 43 copied columns in the select: z_shbz at 43, z_psbz at 44, and z_zkbz at
// 45 only when hasZkbz().
sqlite3_value *PackageSource::shbz() const { return m_rows->value(static_cast<int>(importedColumns().size())); }
sqlite3_value *PackageSource::psbz() const { return m_rows->value(static_cast<int>(importedColumns().size()) + 1); }
sqlite3_value *PackageSource::zkbz() const { return m_rows->value(static_cast<int>(importedColumns().size()) + 2); }

// After an oversized record, m_rows is the select prepared again and has no current row, so the
// number saved by describeOversized() is used instead.
QByteArray PackageSource::number() const { return m_oversized ? m_oversizedNumber : m_rows->text(zjhmColumn()); }

QString PackageSource::entry() const
{
    // Example: number "X" and name "Y" give "X-Y". For an oversized record, both come from the
    // saved values.
    const QByteArray name = m_oversized ? m_oversizedName : m_rows->text(xmColumn());
    return QString::fromUtf8(number()) + QLatin1Char('-') + QString::fromUtf8(name);
}

} // namespace kvam
