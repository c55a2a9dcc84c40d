/*
 * Describes every table of the database as a list of typed columns and turns those lists into
 * SQLite statements: STRICT CREATE TABLE text with a named CHECK constraint per column, the
 * indexes, and CASE expressions that find the first column a row breaks. boundSql is shared by the
 * table constraints, acceptsSql and problemSql, while typeSql states as an expression the
 * storage-class test that STRICT makes on the tables themselves. problemText turns a problem code
 * back into a message, and create runs the statements of all tables in the order that tables()
 * gives.
 */
#include "data/Schema.h"

#include "history/HistorySchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam::schema {

namespace {

// Text(n) sizes of the Windows edition's tables.
constexpr int NameLength = 8;
// These lengths become the bounds in the text columns' checks.
constexpr int IdLength = 18;
constexpr int SchoolLength = 50;
constexpr int CertificateLength = 30;
constexpr int PhoneLength = 15;
constexpr int UnitCodeLength = 16;
constexpr int CodeLength = 50;
constexpr int CodeNameLength = 100;
// The longest Text column of that engine, for the tables of names.
constexpr int LongestText = 255;

Column text(const char *name, int length, Role role = Role::Plain)
{
    return {QString::fromLatin1(name), Kind::Text, length, role};
}
Column integer(const char *name) { return {QString::fromLatin1(name), Kind::Integer, 0, Role::Plain}; }
Column date(const char *name) { return {QString::fromLatin1(name), Kind::Date, 0, Role::Plain}; }
// A photo's bound is PhotoMaxBytes, counted in bytes.
Column photo(const char *name) { return {QString::fromLatin1(name), Kind::Photo, PhotoMaxBytes, Role::Plain}; }

// A STRICT table accepts only a few type names, such as INTEGER, TEXT and BLOB, so memo and date
// columns are declared TEXT.
QString typeName(Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return QStringLiteral("INTEGER");
    case Kind::Photo:
        return QStringLiteral("BLOB");
    case Kind::Text:
    case Kind::Memo:
    case Kind::Date:
        break;
    }
    return QStringLiteral("TEXT");
}

// The storage class, NULL included: for sources without types.
QString typeSql(const Column &c, const QString &x)
{
    const QString type = c.kind == Kind::Integer ? QStringLiteral("integer")
                         : c.kind == Kind::Photo ? QStringLiteral("blob")
                                                 : QStringLiteral("text");
    // Example: for an integer column and x = a.z_xb this gives typeof(a.z_xb) IN ('null',
    // 'integer').
    return QStringLiteral("typeof(%1) IN ('null', '%2')").arg(x, type);
}

// The bound of a value of the right storage class; true for NULL where NULL
// is allowed. A date is matched by shape before date() sees it, so that a
// text such as 'now' is never read as a date; the modifier makes date()
// carry a day past the month's end over (2001-02-30 becomes 2001-03-02).
QString boundSql(const Column &c, const QString &x)
{
    QString bound;
    switch (c.kind) {
    case Kind::Text:
    case Kind::Memo:
    case Kind::Photo:
        // length counts bytes for a blob and characters for a text.
        bound = QStringLiteral("length(%1) <= %2").arg(x).arg(c.maxLength);
        break;
    case Kind::Integer:
        // The signed 32-bit range.
        bound = QStringLiteral("%1 BETWEEN -2147483648 AND 2147483647").arg(x);
        break;
    case Kind::Date:
        // IS rather than = matters here. An unreadable date such as '2001-13-01' makes date()
        // NULL, and NULL = x would make the whole check NULL, which a CHECK constraint lets
        // through. NULL IS x is false, so the value is refused.
        bound = QStringLiteral(
                    "%1 = '' OR (%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND date(%1, '+0 days') IS %1)")
                    .arg(x);
        break;
    }
    // For the primary key, the statement below bounds the trimmed number by maxLength and the
    // whole stored text by twice that. With IdLength 18, an 18-character number padded to 20
    // characters passes, and one padded to 37 does not.
    switch (c.role) {
    case Role::Plain:
        return QStringLiteral("(%1 IS NULL OR %2)").arg(x, bound);
    case Role::Required:
        // The explicit IS NOT NULL also counts in acceptsSql and problemSql, where a NULL bound
        // alone would not register as a failure.
        return QStringLiteral("(%1 IS NOT NULL AND %2)").arg(x, bound);
    case Role::PrimaryKey:
        break;
    }
    // The number itself is bounded; blanks around it, which earlier versions
    // stored and the program drops when it reads a number, count only
    // towards a bound of twice that.
    return QStringLiteral("(%1 IS NOT NULL AND length(trim(%1)) BETWEEN 1 AND %2 AND length(%1) <= %3)")
        .arg(x)
        .arg(c.maxLength)
        .arg(2 * c.maxLength);
}

QString columnSql(const Column &c)
{
    // Example: z_zjhm gives "z_zjhm TEXT NOT NULL PRIMARY KEY CONSTRAINT z_zjhm CHECK (z_zjhm IS
    // NOT NULL AND …)".
    QString line = c.name + QLatin1Char(' ') + typeName(c.kind);
    if (c.role == Role::PrimaryKey)
        line += QStringLiteral(" NOT NULL PRIMARY KEY");
    else if (c.role == Role::Required)
        line += QStringLiteral(" NOT NULL");
    // Named after the column, so that a refusal names it too.
    return line + QStringLiteral(" CONSTRAINT %1 CHECK %2").arg(c.name, boundSql(c, c.name));
}

// This order is the table's column order and the order of applicantColumns. z_zjhm is the only
// primary key, z_bz the only memo, and z_grzp and z_zjzp the only photos.
QList<Column> makeApplicantTable()
{
    return {
        text("z_xm", NameLength),
        integer("z_xb"),
        integer("z_mz"),
        integer("z_zzmm"),
        integer("z_zjlx"),
        text("z_zjhm", IdLength, Role::PrimaryKey),
        date("z_csrq"),
        photo("z_grzp"),
        photo("z_zjzp"),
        integer("z_first_xl"),
        integer("z_first_xw"),
        date("z_first_bysj"),
        text("z_first_byyx", SchoolLength),
        text("z_first_sxzy", CodeLength),
        text("z_first_zshm", CertificateLength),
        integer("z_last_xl"),
        integer("z_last_xw"),
        date("z_last_bysj"),
        text("z_last_byyx", SchoolLength),
        text("z_last_sxzy", CodeLength),
        text("z_last_zshm", CertificateLength),
        text("z_gzdw", UnitCodeLength),
        date("z_cjgzsj"),
        text("z_yijzgbm", UnitCodeLength),
        text("z_erjzgbm", UnitCodeLength),
        text("z_sanjzgbm", UnitCodeLength),
        text("z_sijzgbm", UnitCodeLength),
        integer("z_dwxz"),
        text("z_cszy", CodeLength),
        text("z_dh1", PhoneLength),
        text("z_dh2", PhoneLength),
        text("z_dh3", PhoneLength),
        text("z_dh4", PhoneLength),
        {QStringLiteral("z_bz"), Kind::Memo, MemoMaxCharacters, Role::Plain},
        text("z_sbxl", CodeLength),
        text("z_sbzg", CodeLength),
        integer("z_sbdj"),
        text("z_sbzy", CodeLength),
        integer("z_jsfs"),
        integer("z_jsjcj"),
        integer("z_wycj"),
        text("z_xrjszg", CodeLength),
        date("z_xrjszgsj"),
        integer("z_shbz"),
        integer("z_psbz"),
        integer("z_zkbz"),
    };
}

QStringList namesOf(const QList<Column> &columns)
{
    QStringList names;
    for (const Column &c : columns)
        names << c.name;
    return names;
}

} // namespace

const QList<Column> &applicantTable()
{
    static const QList<Column> columns = makeApplicantTable();
    return columns;
}

// Every code table shares this layout, and z_bm is its only required column.
const QList<Column> &codeTable()
{
    static const QList<Column> columns = {
        text("z_bm", CodeLength, Role::Required),
        text("z_mc", CodeNameLength),
        text("z_pym", CodeLength),
        text("z_sjbm", CodeLength),
        integer("z_dj"),
        integer("z_sfky"),
    };
    return columns;
}

const QList<Column> &statusTable()
{
    static const QList<Column> columns = {text("z_bm", CodeLength, Role::Required), text("z_mc", CodeNameLength)};
    return columns;
}

const QList<Column> &displayNameTable()
{
    static const QList<Column> columns = {text("z_tablename", LongestText), text("z_fieldname", LongestText),
                                          text("z_displayname", LongestText)};
    return columns;
}

const QList<Column> &codeListTable()
{
    static const QList<Column> columns = {text("Z_DMBTABLENAME", LongestText), text("Z_DMBTABLEMC", LongestText)};
    return columns;
}

// Table names match without regard to case. A name that matches none of these gives an empty list,
// held as a static so that the returned reference stays valid.
const QList<Column> &columnsOf(const QString &table)
{
    static const QList<Column> none;
    if (table.compare(QLatin1String("grjbxx00"), Qt::CaseInsensitive) == 0)
        return applicantTable();
    if (codeTables().contains(table, Qt::CaseInsensitive))
        return codeTable();
    if (statusTables().contains(table, Qt::CaseInsensitive))
        return statusTable();
    if (table.compare(QLatin1String("TABLEFIELD_NAME"), Qt::CaseInsensitive) == 0)
        return displayNameTable();
    if (table.compare(QLatin1String("T_DMBLIST"), Qt::CaseInsensitive) == 0)
        return codeListTable();
    return none;
}

// grjbxx00 comes first, then the code tables, the status tables and the two name tables; create
// builds them in this order.
QStringList tables()
{
    return QStringList{QStringLiteral("grjbxx00")} + codeTables() + statusTables()
           + QStringList{QStringLiteral("TABLEFIELD_NAME"), QStringLiteral("T_DMBLIST")};
}

const QStringList &applicantColumns()
{
    static const QStringList names = namesOf(applicantTable());
    return names;
}

const QStringList &reviewFlags()
{
    static const QStringList flags = {QStringLiteral("z_shbz"), QStringLiteral("z_psbz"), QStringLiteral("z_zkbz")};
    return flags;
}

const QStringList &codeTables()
{
    static const QStringList tables = {
        QStringLiteral("T_DM_GRJBXX00_ZCCJ"),   QStringLiteral("T_DM_GRJBXX00_CSZY"),
        QStringLiteral("T_DM_GRJBXX00_DWXZ"),   QStringLiteral("T_DM_GRJBXX00_GZDW"),
        QStringLiteral("T_DM_GRJBXX00_MZ"),     QStringLiteral("T_DM_GRJBXX00_SXZY"),
        QStringLiteral("T_DM_GRJBXX00_XB"),     QStringLiteral("T_DM_GRJBXX00_XL"),
        QStringLiteral("T_DM_GRJBXX00_XW"),     QStringLiteral("T_DM_GRJBXX00_ZJLX"),
        QStringLiteral("T_DM_GRJBXX00_ZZMM"),   QStringLiteral("T_DM_GRJBXX00_ZYJSZG"),
        QStringLiteral("T_DM_GRJBXX00_ZYJSXL"), QStringLiteral("T_DM_GRJBXX00_JSFS"),
        QStringLiteral("T_DM_GRJBXX00_SBJB"),
    };
    return tables;
}

const QStringList &statusTables()
{
    static const QStringList tables = {QStringLiteral("T_DM_GRJBXX00_SHBZ"), QStringLiteral("T_DM_GRJBXX00_PSBZ"),
                                       QStringLiteral("T_DM_GRJBXX00_ZKBZ")};
    return tables;
}

const QStringList &codeColumns()
{
    static const QStringList columns = namesOf(codeTable());
    return columns;
}

QString acceptsSql(const Column &column, const QString &expression)
{
    return QStringLiteral("(%1 AND %2)").arg(typeSql(column, expression), boundSql(column, expression));
}

// Column i gets code 2i when its storage class is wrong and 2i+1 when it is out of bound, with the
// type tested first. With no ELSE, a row that breaks nothing gives NULL. In the applicant table
// z_xb is column 1, so a text in it gives 2, and an integer past the 32-bit range gives 3.
QString problemSql(const QList<Column> &columns, const QString &prefix)
{
    QString sql = QStringLiteral("CASE");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString x = prefix + columns.at(i).name;
        sql += QStringLiteral(" WHEN NOT %1 THEN %2").arg(typeSql(columns.at(i), x)).arg(2 * i);
        sql += QStringLiteral(" WHEN NOT %1 THEN %2").arg(boundSql(columns.at(i), x)).arg(2 * i + 1);
    }
    return sql + QStringLiteral(" END");
}

// blank is passed by the caller for an empty value; for a required or key column, that case is
// reported as emptiness rather than as a bound.
QString problemText(const Column &column, Problem problem, bool blank)
{
    const QString &c = column.name;
    if (problem == Problem::WrongType) {
        switch (column.kind) {
        case Kind::Integer:
            return c + QStringLiteral("不是整数");
        case Kind::Photo:
            return c + QStringLiteral("不是照片数据");
        case Kind::Date:
            return c + QStringLiteral("不是日期文本");
        case Kind::Text:
        case Kind::Memo:
            break;
        }
        return c + QStringLiteral("不是文本");
    }
    if (blank && column.role != Role::Plain)
        return c + QStringLiteral("为空");
    switch (column.kind) {
    case Kind::Integer:
        return c + QStringLiteral("超出整数范围");
    case Kind::Photo:
        // maxLength >> 20 turns bytes into whole megabytes, rounding down: a bound of 3145728
        // bytes shows as 3.
        return c + QStringLiteral("超过%1MB").arg(column.maxLength >> 20);
    case Kind::Date:
        return c + QStringLiteral("不是yyyy-MM-dd格式的有效日期");
    case Kind::Text:
    case Kind::Memo:
        break;
    }
    return c + QStringLiteral("超过%1个字符").arg(column.maxLength);
}

// When as is given, it names the table created and its indexes, while the columns still come from
// table, so a table can be created under another name with the same layout.
QStringList createStatements(const QString &table, const QString &as)
{
    const QString name = as.isEmpty() ? table : as;
    QStringList columns;
    for (const Column &c : columnsOf(table))
        columns << columnSql(c);
    // STRICT makes SQLite refuse a value of the wrong storage class, which is the test typeSql
    // states for sources without types.
    QStringList statements{
        QStringLiteral("CREATE TABLE %1 (\n  %2\n) STRICT").arg(name, columns.join(QStringLiteral(",\n  ")))};
    if (table.compare(QLatin1String("grjbxx00"), Qt::CaseInsensitive) == 0) {
        // The summary reports group and filter by the supervising units.
        for (const char *c : {"z_yijzgbm", "z_erjzgbm", "z_sanjzgbm", "z_sijzgbm"})
            statements << QStringLiteral("CREATE INDEX ix_%1_%2 ON %1 (%2)").arg(name, QLatin1String(c));
    } else if (codeTables().contains(table, Qt::CaseInsensitive)
               || statusTables().contains(table, Qt::CaseInsensitive)) {
        // Each code is unique within its table, so a lookup by z_bm finds at most one name.
        statements << QStringLiteral("CREATE UNIQUE INDEX ix_%1_bm ON %1 (z_bm)").arg(name);
    }
    return statements;
}

// The statements run one by one, with no transaction here. On the first failure, create stops with
// that statement's error, and what ran before it stays in the database.
bool create(QSqlDatabase &db, QString *error, bool withHistory)
{
    QStringList statements;
    for (const QString &table : tables())
        statements += createStatements(table);
    if (withHistory)
        statements += history::createStatements();
    // user_version records the schema: Version when the history tables are included, 1 without
    // them.
    statements << QStringLiteral("PRAGMA user_version = %1").arg(withHistory ? Version : 1);
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace kvam::schema
