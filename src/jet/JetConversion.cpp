/*
 * Converts a Jet 4 file into a new SQLite file for one of three purposes: the office database, a
 * data package or a code package. convertJetFile runs a Converter through run, which calls
 * readFile, checkTables and writeTarget in turn. readFile checks the file's signature and has the
 * external reader write the tables into a temporary SQLite output. checkTables verifies that every
 * table for the purpose is present and fully read, and gathers the values the reader could not
 * read. writeTarget builds the schema in a hidden .part file beside the target, attaches the
 * output, and maps and copies each table; run then renames the part onto the target. Every failure
 * goes through fail into the shared JetConversion, and FileGuards remove the temporary files on
 * every path.
 */
#include "jet/JetConversion.h"

#include "app/BackgroundTask.h"
#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/IdNumber.h"
#include "data/Schema.h"
#include "exchange/SqliteStatement.h"
#include "history/ChangeSource.h"
#include "jet/DatabaseSignature.h"
#include "jet/JetReadOutput.h"
#include "jet/JetReaderProcess.h"
#include "jet/JetValueChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <system_error>
#include <unistd.h>

#include <sqlite3.h>

namespace kvam {

namespace {

// The applicants' table; many checks below treat it differently from code and status tables.
const QString Applicants = QStringLiteral("grjbxx00");

// How a column of our schema stores its values, by its declared type.
enum class Kind { Integer, Text, Blob };

struct TargetColumn {
    QString name; // as the target table spells it
    Kind kind = Kind::Text;
    int source = -1; // index into the Jet table's columns, -1 when the file lacks it
};

// Which Jet column types may fill a target column of a given kind. For example, an Integer column
// takes YesNo, Byte, Integer and LongInteger. DateTime goes into Text, and copyTable checks its
// text afterwards with isProgramDateText.
bool acceptsType(Kind kind, int type)
{
    switch (kind) {
    case Kind::Integer:
        return type == int(JetType::YesNo) || type == int(JetType::Byte) || type == int(JetType::Integer)
               || type == int(JetType::LongInteger);
    case Kind::Text:
        return type == int(JetType::Text) || type == int(JetType::Memo) || type == int(JetType::DateTime);
    case Kind::Blob:
        return type == int(JetType::Ole) || type == int(JetType::Binary);
    }
    // Reached only for a kind outside the enum; such a kind accepts nothing.
    return false;
}

// The wording used for a table in the messages the user sees.
QString tableCaption(const QString &table)
{
    return table == Applicants ? QStringLiteral("个人基本信息表grjbxx00") : QStringLiteral("表") + table;
}

// Removes a file when the guard goes, whatever happened.
class FileGuard {
public:
    explicit FileGuard(QString file) : m_file(std::move(file)) {}
    ~FileGuard()
    {
        if (!m_file.isEmpty())
            QFile::remove(m_file);
    }
    // Keeps the file: run calls it once the part has been renamed into place.
    void release() { m_file.clear(); }

private:
    QString m_file;
};

// Why the database did not take a record, in the system's words.
QString refusalReason(const QString &table, int code, const QString &error)
{
    // A primary-key clash counts as a duplicate person only in the applicants' table; in a code
    // table it falls through to the general message, since only a UNIQUE code maps to the
    // duplicate-code text. A CHECK failure counts as an empty key only when the error names
    // z_zjhm.
    if (code == SQLITE_CONSTRAINT_PRIMARYKEY && table == Applicants)
        return QStringLiteral("证件号码与前面已迁移的人员相同");
    if (code == SQLITE_CONSTRAINT_UNIQUE)
        return QStringLiteral("编码与前面已迁移的代码相同");
    if (code == SQLITE_CONSTRAINT_NOTNULL
        || (code == SQLITE_CONSTRAINT_CHECK && table == Applicants && error.contains(QLatin1String("z_zjhm"))))
        return table == Applicants ? QStringLiteral("证件号码为空") : QStringLiteral("编码为空");
    return QStringLiteral("无法保存：") + error;
}

bool syncFile(const QString &path)
{
    // Fails if the file cannot be opened or if fsync reports an error.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0;
}

class Converter {
public:
    Converter(JetPurpose purpose, JetConversion &result, TaskReporter *reporter)
        : m_purpose(purpose), m_result(result), m_reporter(reporter)
    {
    }

    bool run(const QString &jetFile, const QString &targetFile);

private:
    // Always returns false, so callers can write "return fail(...)" or use it in an ok chain. It
    // overwrites both message and detail, including any detail that checkTables collected.
    bool fail(const QString &message, const QString &detail = {})
    {
        m_result.ok = false;
        m_result.message = message;
        m_result.detail = detail;
        return false;
    }
    void status(const QString &text)
    {
        // A null reporter simply silences progress.
        if (m_reporter)
            m_reporter->setStatus(text);
    }

    bool readFile(const QString &jetFile, const QString &outputFile);
    bool checkTables();
    bool mapColumns(const QString &name, const JetTable &table, sqlite3 *target, QList<TargetColumn> &columns);
    bool copyTable(const QString &name, const JetTable &table, const QList<TargetColumn> &columns, sqlite3 *target,
                   bool rowByRow);
    bool copyAtOnce(const QString &name, const JetTable &table, const QStringList &read, const QStringList &names,
                    sqlite3 *target, qint64 *taken);
    QString recordOf(const QString &name, const QList<TargetColumn> &columns, const SqliteStatement &row,
                     qint64 jetRow) const;
    QString damageSummary() const;
    bool writeTarget(const QString &part);
    bool dropSearchIndexes(sqlite3 *target, QString *error) const;
    bool attachOutput(sqlite3 *target, QString *error) const;

    JetPurpose m_purpose;
    JetConversion &m_result;
    TaskReporter *m_reporter;
    QString m_outputFile;
    JetReadOutput m_output;
    // Filled by checkTables and read by writeTarget, keyed by the names from jetTablesFor.
    QHash<QString, JetTable> m_tables;
    // Values the child could not read, by table and row.
    QHash<QString, QMultiHash<qint64, JetProblem>> m_problems;
};

bool Converter::readFile(const QString &jetFile, const QString &outputFile)
{
    // Only Jet 4 goes on. Missing, Empty, Sqlite and Unknown files all fall to the default branch.
    switch (databaseFileKind(jetFile)) {
    case DatabaseFileKind::Jet4:
        break;
    case DatabaseFileKind::Jet3:
        return fail(QStringLiteral("是Jet 3格式（Access 97）的数据文件，其中文字的代码页没有记录，无法可靠读取；"
                                   "请先在Access中将它转换为Access 2000格式"));
    case DatabaseFileKind::OtherJet:
        return fail(QStringLiteral("是Access 2007或更新版本格式的数据文件，无法读取"));
    default:
        return fail(QStringLiteral("不是Jet数据文件"));
    }

    // The reader gets only the tables the purpose needs, and limits derived from the size of the
    // Jet file.
    const JetReadResult read =
        runJetReader(jetFile, outputFile, jetTablesFor(m_purpose), jetReadLimits(QFileInfo(jetFile).size()));
    switch (read.failure) {
    case JetReadFailure::None:
        break;
    case JetReadFailure::NoReader:
        return fail(QStringLiteral("无法读取：找不到读取程序kvam-jet-reader"), read.detail);
    case JetReadFailure::Refused: {
        QString error;
        // When the reader refused, its output may hold the reason. If the output cannot be opened,
        // the open error serves as the detail instead.
        const QString why = m_output.open(outputFile, &error) ? m_output.failure() : error;
        return fail(QStringLiteral("已损坏或不完整，无法读取"), why);
    }
    case JetReadFailure::Crashed:
        return fail(QStringLiteral("已损坏：读取时出错"), read.detail);
    case JetReadFailure::TimedOut:
        return fail(QStringLiteral("已损坏：读取超过了时间上限"), read.detail);
    case JetReadFailure::OutputFailed:
        return fail(QStringLiteral("无法读取：temp目录无法写入"), read.detail);
    }
    QString error;
    // Even after a clean exit, the output must open and be marked complete.
    if (!m_output.open(outputFile, &error) || !m_output.isComplete())
        return fail(QStringLiteral("已损坏：读取时出错"),
                    error.isEmpty() ? QStringLiteral("incomplete output") : error);
    return true;
}

// Every table there and read whole. The values the child could not read are
// reported by the copy, which knows their records.
bool Converter::checkTables()
{
    for (const QString &name : jetTablesFor(m_purpose)) {
        JetTable table;
        if (!m_output.table(name, &table))
            return fail(QStringLiteral("没有") + tableCaption(name));
        // The row count recorded in the Jet table must match the rows the reader delivered. For
        // example, 100 recorded and 80 read gives "只读出80条". A negative readRows is shown as 0.
        if (table.readRows != table.jetRows) {
            const QString read = table.readRows > table.jetRows
                                     ? QStringLiteral("读出的记录多于此数")
                                     : QStringLiteral("只读出%1条").arg(std::max<qint64>(table.readRows, 0));
            return fail(
                QStringLiteral("已损坏：%1记有%2条记录，%3").arg(tableCaption(name)).arg(table.jetRows).arg(read),
                QStringLiteral("%1: %2 rows in the table definition, %3 read")
                    .arg(table.name)
                    .arg(table.jetRows)
                    .arg(table.readRows));
        }
        // Problems are keyed by Jet row so that copyTable can tie them to a record. Detail lines
        // are appended only while the detail is under 4000 characters, so the last one may pass
        // that size.
        for (const JetProblem &p : m_output.problems(table.id)) {
            m_problems[name].insert(p.row, p);
            if (m_result.detail.size() < 4000)
                m_result.detail += QStringLiteral("%1 row %2 column %3: %4\n")
                                       .arg(table.name)
                                       .arg(p.row)
                                       .arg(p.position)
                                       .arg(p.reason);
        }
        m_tables.insert(name, table);
    }
    // For a database, tables in the file that the conversion does not use (compared
    // case-insensitively) are only listed in otherTables. They never cause a failure.
    if (m_purpose == JetPurpose::Database) {
        const QStringList ours = jetTablesFor(m_purpose);
        for (const QString &name : m_output.catalog()) {
            bool known = false;
            for (const QString &o : ours)
                known = known || o.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                m_result.otherTables << name;
        }
    }
    return true;
}

QString Converter::damageSummary() const
{
    // Call only when damaged is non-empty; it cites the count and the first issue as the example.
    const JetRecordIssue &first = m_result.damaged.first();
    return QStringLiteral("已损坏：有%1处数据有误或无法完整读取，如%2中的%3：%4")
        .arg(m_result.damaged.size())
        .arg(tableCaption(first.table), first.record, first.reason);
}

// The target's own declared columns decide what is copied. A type starting with INT is Integer and
// one starting with BLOB is Blob; anything else, including an empty type, is Text. For example,
// "INTEGER" becomes Integer and "VARCHAR(20)" becomes Text.
bool Converter::mapColumns(const QString &name, const JetTable &table, sqlite3 *target, QList<TargetColumn> &columns)
{
    columns.clear();
    SqliteStatement info(target, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info('%1')").arg(name));
    while (info.step() == SQLITE_ROW) {
        TargetColumn c;
        c.name = QString::fromUtf8(info.text(0));
        const QByteArray type = info.text(1);
        c.kind = type.startsWith("INT") ? Kind::Integer : type.startsWith("BLOB") ? Kind::Blob : Kind::Text;
        columns << c;
    }

    QStringList missing;
    for (TargetColumn &c : columns) {
        // Names match case-insensitively, and a later Jet column with the same name overrides an
        // earlier one.
        for (int i = 0; i < table.columns.size(); ++i) {
            if (table.columns.at(i).name.compare(c.name, Qt::CaseInsensitive) == 0)
                c.source = i;
        }
        if (c.source >= 0 && !acceptsType(c.kind, table.columns.at(c.source).type)) {
            return fail(QStringLiteral("的%1中字段%2的类型（%3）不符")
                            .arg(tableCaption(name), c.name, jetTypeName(table.columns.at(c.source).type)));
        }
        // Every target column must have a source, except z_zkbz in the applicants' table, which
        // older files lack.
        if (c.source < 0 && !(name == Applicants && c.name == QLatin1String("z_zkbz")))
            missing << c.name;
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("的%1缺少字段").arg(tableCaption(name)) + missing.join(QStringLiteral("、")));

    // Packages of older editions lack z_zkbz, and only a column spelled
    // exactly so is taken: the converted file keeps the package's spelling,
    // or no such column at all.
    if (m_purpose == JetPurpose::DataPackage && name == Applicants) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            TargetColumn &c = columns[i];
            if (c.name != QLatin1String("z_zkbz"))
                continue;
            const QString sql =
                c.source < 0 ? QStringLiteral("ALTER TABLE grjbxx00 DROP COLUMN z_zkbz")
                             : QStringLiteral("ALTER TABLE grjbxx00 RENAME COLUMN z_zkbz TO \"%1\"")
                                   .arg(QString(table.columns.at(c.source).name).replace(QLatin1Char('"'), QString()));
            // A column already spelled exactly as in the package needs no change to the target.
            if (c.source >= 0 && table.columns.at(c.source).name == c.name)
                break;
            if (sqlite3_exec(target, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail(QStringLiteral("无法转换"), QString::fromUtf8(sqlite3_errmsg(target)));
            // The loop breaks right after removeAt, so the index is never used again.
            if (c.source < 0)
                columns.removeAt(i);
            else
                c.name = table.columns.at(c.source).name;
            break;
        }
    }
    return true;
}

// Names a record in messages. For applicants it is the ID number, a hyphen and the name; for other
// tables it is the first column's text. A blank key falls back to the Jet row number, for example
// "第12条记录". Statement column 0 holds jet_row, so column i is read at i + 1.
QString Converter::recordOf(const QString &name, const QList<TargetColumn> &columns, const SqliteStatement &row,
                            qint64 jetRow) const
{
    auto textOf = [&](const QString &column) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(row.text(i + 1));
        }
        return QString();
    };
    const QString key = name == Applicants ? textOf(QStringLiteral("z_zjhm")) : QString::fromUtf8(row.text(1));
    if (key.trimmed().isEmpty())
        return QStringLiteral("第%1条记录").arg(jetRow);
    return name == Applicants ? key + QLatin1Char('-') + textOf(QStringLiteral("z_xm")) : key;
}

// One statement copies a table that passed every check: far faster than a
// row at a time. When the database refuses a row, the table is copied again
// row by row to name it.
bool Converter::copyAtOnce(const QString &name, const JetTable &table, const QStringList &read,
                           const QStringList &names, sqlite3 *target, qint64 *taken)
{
    // One INSERT ... SELECT from the attached jet output, inside a savepoint. read.mid(1) drops
    // jet_row, which the target has no column for.
    const QByteArray sql = QStringLiteral("SAVEPOINT copy; INSERT INTO main.\"%1\" (%2) SELECT %3 FROM jet.rows_%4 "
                                          "ORDER BY jet_row")
                               .arg(name, names.join(QLatin1Char(',')), read.mid(1).join(QLatin1Char(',')))
                               .arg(table.id)
                               .toUtf8();
    // sqlite3_changes64 gives the number of rows the single INSERT added.
    if (sqlite3_exec(target, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        *taken = sqlite3_changes64(target);
        sqlite3_exec(target, "RELEASE copy", nullptr, nullptr, nullptr);
        return true;
    }
    // Rolls the savepoint back so that no row from the failed statement stays in the target.
    sqlite3_exec(target, "ROLLBACK TO copy; RELEASE copy", nullptr, nullptr, nullptr);
    return false;
}

// Walks every row and checks its values. With rowByRow it inserts each good row at once; without
// it, it only checks, then hands the table to copyAtOnce. Bad values are recorded as damaged or
// refused, depending on the purpose.
bool Converter::copyTable(const QString &name, const JetTable &table, const QList<TargetColumn> &columns,
                          sqlite3 *target, bool rowByRow)
{
    // The select list is jet_row, then one entry for each target column: the reader's c<position>
    // column, or NULL when the file lacks the column.
    QStringList read{QStringLiteral("jet_row")}, names, marks;
    int numberColumn = -1, typeColumn = -1;
    for (int i = 0; i < columns.size(); ++i) {
        const TargetColumn &c = columns.at(i);
        read << (c.source >= 0 ? QStringLiteral("c%1").arg(table.columns.at(c.source).position)
                               : QStringLiteral("NULL"));
        names << QLatin1Char('"') + c.name + QLatin1Char('"');
        marks << QStringLiteral("?");
        if (name == Applicants && c.name == QLatin1String("z_zjhm"))
            numberColumn = i;
        if (name == Applicants && c.name == QLatin1String("z_zjlx"))
            typeColumn = i;
    }
    // The rows are read directly through the output's own connection, in Jet row order.
    SqliteStatement rows(
        m_output.handle(),
        QStringLiteral("SELECT %1 FROM rows_%2 ORDER BY jet_row").arg(read.join(QLatin1Char(','))).arg(table.id));
    SqliteStatement insert(target, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                       .arg(name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    if (!rows.isValid() || !insert.isValid())
        return fail(QStringLiteral("已损坏：读取时出错"), rows.isValid() ? insert.error() : rows.error());

    // A package must convert whole, so any bad row makes it damaged. A database keeps the good
    // rows and lists the bad ones as refused.
    const bool allOrNothing = m_purpose != JetPurpose::Database;
    qint64 taken = 0, seen = 0;
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
        // Guards against an output that holds more rows than the Jet table recorded.
        if (++seen > table.jetRows)
            return fail(QStringLiteral("已损坏：%1记有%2条记录，读出的记录多于此数")
                            .arg(tableCaption(name))
                            .arg(table.jetRows));
        // Progress is reported every 500 rows: at 500, 1000 and so on.
        if (m_reporter && seen % 500 == 0)
            status(QStringLiteral("正在转换%1：%2/%3").arg(tableCaption(name)).arg(seen).arg(table.jetRows));
        const qint64 jetRow = rows.integer(0);
        // Consumed problems are removed, so whatever remains after the loop belongs to rows the
        // output does not hold.
        const QList<JetProblem> unread = m_problems[name].values(jetRow);
        m_problems[name].remove(jetRow);
        if (!unread.isEmpty()) {
            // The file is damaged whatever the purpose: survey the rest for the log.
            const QString record = recordOf(name, columns, rows, jetRow);
            for (const JetProblem &p : unread) {
                const QString column = p.position >= 0 && p.position < table.columns.size()
                                           ? table.columns.at(p.position).name
                                           : QString();
                m_result.damaged << JetRecordIssue{name, record,
                                                   column.isEmpty()
                                                       ? QStringLiteral("记录无法读取")
                                                       : QStringLiteral("字段%1的数据无法完整读取").arg(column)};
            }
            // Unreadable rows are never inserted.
            continue;
        }
        QString problem;
        // Only the first problem in a row is reported.
        for (int i = 0; i < columns.size() && problem.isEmpty(); ++i) {
            const TargetColumn &c = columns.at(i);
            sqlite3_value *value = rows.value(i + 1);
            const int type = sqlite3_value_type(value);
            // NULL passes every kind, which also covers the columns with no source: they are
            // always NULL, so c.source is valid below.
            if (type == SQLITE_NULL)
                continue;
            const int jetType = table.columns.at(c.source).type;
            switch (c.kind) {
            case Kind::Integer:
                if (type != SQLITE_INTEGER)
                    problem = QStringLiteral("字段%1不是整数").arg(c.name);
                break;
            case Kind::Text: {
                const QByteArray text = QByteArray::fromRawData(
                    reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
                // A value that is not text is treated as unrepresentable, shown as U+FFFD. Code
                // points print as at least four uppercase hex digits; for example, 0xE9 prints as
                // 00E9.
                const char32_t outside = type == SQLITE_TEXT ? firstCharacterOutsideGbk(text) : 0xFFFD;
                if (outside != 0)
                    problem = QStringLiteral("字段%1含有GBK无法表示的字符（U+%2）")
                                  .arg(c.name, QString::number(uint(outside), 16).toUpper().rightJustified(4, '0'));
                else if (jetType == int(JetType::DateTime) && !isProgramDateText(text))
                    problem = QStringLiteral("字段%1不是有效日期").arg(c.name);
                break;
            }
            case Kind::Blob:
                if (type != SQLITE_BLOB) {
                    problem = QStringLiteral("字段%1不是二进制数据").arg(c.name);
                } else if (name == Applicants && sqlite3_value_bytes(value) > 0) {
                    const QByteArray photo(static_cast<const char *>(sqlite3_value_blob(value)),
                                           sqlite3_value_bytes(value));
                    if (!isReadableJpeg(photo))
                        problem = QStringLiteral("字段%1不是可读的JPEG图像").arg(c.name);
                }
                break;
            }
        }
        if (!problem.isEmpty()) {
            const QString record = recordOf(name, columns, rows, jetRow);
            if (allOrNothing)
                m_result.damaged << JetRecordIssue{name, record, problem};
            else
                m_result.refused << JetRecordIssue{name, record, problem};
            continue;
        }
        // Once any damage is found, the conversion will fail, so nothing more is inserted; the
        // loop still runs to list every damaged record.
        if (!m_result.damaged.isEmpty() || !rowByRow)
            continue; // only checking: still looking for damaged records, or copying at once after

        insert.reset();
        for (int i = 0; i < columns.size(); ++i)
            insert.bindValue(i + 1, rows.value(i + 1));
        QString number, stored;
        // Database only: the ID number is stored in normalized form, using the document type (0
        // when that column is absent), bound over the raw value.
        if (m_purpose == JetPurpose::Database && numberColumn >= 0 && !rows.isNull(numberColumn + 1)) {
            number = QString::fromUtf8(rows.text(numberColumn + 1));
            const int documentType = typeColumn >= 0 ? static_cast<int>(rows.integer(typeColumn + 1)) : 0;
            stored = normalizedIdNumber(number, documentType);
            insert.bindText(numberColumn + 1, stored.toUtf8());
        }
        int done = insert.step();
        if (done == SQLITE_DONE && stored != number)
            m_result.renumbered << QStringLiteral("\"%1\" → \"%2\"").arg(number, stored);
        // The "& 0xFF" takes the primary result code out of the extended code.
        if ((done & 0xFF) == SQLITE_CONSTRAINT && sqlite3_extended_errcode(target) == SQLITE_CONSTRAINT_PRIMARYKEY
            && stored != number) {
            // Its stored form is another person's number: both are kept, the
            // later one under the number it had, and listed as colliding for a
            // clerk to decide.
            insert.reset();
            for (int i = 0; i < columns.size(); ++i)
                insert.bindValue(i + 1, rows.value(i + 1));
            done = insert.step();
        }
        if (done == SQLITE_DONE) {
            ++taken;
            continue;
        }
        const QString why = insert.error();
        const QString record = recordOf(name, columns, rows, jetRow);
        // In a package, one row the database refuses fails the whole conversion.
        if (allOrNothing)
            return fail(QStringLiteral("的%1中的记录%2无法转换：%3").arg(tableCaption(name), record, why), why);
        m_result.refused << JetRecordIssue{name, record, refusalReason(name, sqlite3_extended_errcode(target), why)};
    }
    // Any step result other than SQLITE_DONE means reading the output broke off.
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("已损坏：读取时出错"), rows.error());
    // A problem of a row the output does not hold counts all the same.
    for (auto it = m_problems[name].cbegin(); it != m_problems[name].cend(); ++it)
        m_result.damaged << JetRecordIssue{name, QStringLiteral("第%1条记录").arg(it.key()),
                                           QStringLiteral("记录无法读取")};
    m_problems[name].clear();
    // Only packages reach copyAtOnce, because a database always copies row by row. If the single
    // statement fails, the second pass checks and inserts each row, and fails on the row the
    // database refuses.
    if (!rowByRow && m_result.damaged.isEmpty() && !copyAtOnce(name, table, read, names, target, &taken))
        return copyTable(name, table, columns, target, true);
    // Records rows expected against rows copied; taken stays 0 for a table whose copy never ran.
    m_result.tables << JetTableCount{name, table.jetRows, taken};
    return true;
}

// A package's file is only read through, once: the indexes that serve the
// office's searches would cost more to fill than they ever save. Unique
// indexes stay, they guard the data.
bool Converter::dropSearchIndexes(sqlite3 *target, QString *error) const
{
    // The office database keeps all its indexes.
    if (m_purpose == JetPurpose::Database)
        return true;
    QStringList names;
    {
        // Indexes with NULL sql are the ones SQLite makes for PRIMARY KEY and UNIQUE constraints;
        // those are skipped together with the explicit unique ones. The names are gathered in
        // their own scope, so the statement is gone before the drops.
        SqliteStatement indexes(target, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS "
                                                       "NOT NULL AND sql NOT LIKE 'CREATE UNIQUE%'"));
        while (indexes.step() == SQLITE_ROW)
            names << QString::fromUtf8(indexes.text(0));
    }
    for (const QString &name : names) {
        const QByteArray sql = QStringLiteral("DROP INDEX \"%1\"").arg(name).toUtf8();
        if (sqlite3_exec(target, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(target));
            return false;
        }
    }
    return true;
}

// The child's output beside the target, read-only: the copy at once reads
// it there. Its values come from an untrusted file, so the connection keeps
// SQLite's defensive settings.
bool Converter::attachOutput(sqlite3 *target, QString *error) const
{
    sqlite3_db_config(target, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(target, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The output is attached by a file URI with mode=ro, so the copy can only read it.
    const QByteArray uri = QUrl::fromLocalFile(m_outputFile).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro";
    sqlite3_stmt *attach = nullptr;
    // The URI is bound as a parameter, so the path needs no quoting inside the SQL.
    bool ok = sqlite3_prepare_v2(target, "ATTACH ? AS jet", -1, &attach, nullptr) == SQLITE_OK;
    ok = ok
         && sqlite3_bind_text(attach, 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT) == SQLITE_OK
         && sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(target));
    return ok;
}

bool Converter::writeTarget(const QString &part)
{
    // A fresh connection name keeps this conversion apart from any other open connection.
    const QString connection = QStringLiteral("kvam-jet-target-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        OpenOptions create;
        create.create = true;
        QString error;
        QSqlDatabase db = openSqlite(connection, part, create, &error);
        if (!db.isOpen())
            return fail(QStringLiteral("无法转换：无法写入") + QFileInfo(part).absolutePath(), error);
        sqlite3 *target = sqliteHandle(db);
        // The file is new and takes its name only when complete.
        QSqlQuery pragma(db);
        // With no journal and no syncing, a crash leaves only a broken .part file, which never
        // takes the target's name.
        pragma.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        pragma.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // Only a database keeps a history; a package's file is read once.
        const bool database = m_purpose == JetPurpose::Database;
        // The third argument tells schema::create whether to include the history.
        if (!schema::create(db, &error, database) || !dropSearchIndexes(target, &error)
            || !attachOutput(target, &error))
            ok = fail(QStringLiteral("无法转换"), error);
        else
            ok = sqlite3_exec(target, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
                 && (!database || history::setChangeSource(target, QString::fromUtf8(history::MigrationSource)));
        // Stops at the first table that fails.
        for (const QString &name : jetTablesFor(m_purpose)) {
            if (!ok)
                break;
            QList<TargetColumn> columns;
            const JetTable &table = m_tables[name];
            status(QStringLiteral("正在转换%1").arg(tableCaption(name)));
            // Our database takes a record or leaves it out: row by row.
            const bool rowByRow = m_purpose == JetPurpose::Database;
            ok = mapColumns(name, table, target, columns) && copyTable(name, table, columns, target, rowByRow);
        }
        // The detail is copied before fail, because fail would overwrite the lines that
        // checkTables gathered.
        if (ok && !m_result.damaged.isEmpty()) {
            const QString detail = m_result.detail;
            ok = fail(damageSummary(), detail);
        }
        // Clears the change source, then commits and detaches in one call.
        if (ok
            && (!history::clearChangeSource(target)
                || sqlite3_exec(target, "COMMIT; DETACH jet", nullptr, nullptr, nullptr) != SQLITE_OK))
            ok = fail(QStringLiteral("无法转换"), QString::fromUtf8(sqlite3_errmsg(target)));
    }
    // Called after the block ends, once the QSqlDatabase copy is gone, so the connection can be
    // removed.
    closeSqlite(connection);
    // A package's file is read once and thrown away; a database must last.
    if (ok && m_purpose == JetPurpose::Database && !syncFile(part))
        return fail(QStringLiteral("无法转换：无法写入") + QFileInfo(part).absolutePath());
    return ok;
}

bool Converter::run(const QString &jetFile, const QString &targetFile)
{
    // One id names both temporary files. For example, a target /d/data.db gets the part file
    // /d/.data.db.<id>.part, in the same directory, so the rename stays on one filesystem.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128);
    const QString outputFile = AppDir + QStringLiteral("/temp/.jet-read-") + unique;
    const QFileInfo target(targetFile);
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".") + unique
                         + QStringLiteral(".part");
    m_outputFile = outputFile;
    FileGuard outputGuard(outputFile);
    FileGuard partGuard(part);

    status(QStringLiteral("正在读取Jet数据文件%1").arg(QFileInfo(jetFile).fileName()));
    // The order matters: checkTables needs the output from readFile, and writeTarget needs the
    // tables that checkTables stored.
    if (!readFile(jetFile, outputFile) || !checkTables() || !writeTarget(part))
        return false;

    std::error_code code;
    // The finished part takes the target's name in one rename, replacing any file already there.
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(targetFile).toStdString(), code);
    if (code)
        return fail(QStringLiteral("无法转换：无法写入") + targetFile, QString::fromLocal8Bit(code.message().c_str()));
    partGuard.release();
    // ok becomes true only here, after the rename.
    m_result.ok = true;
    return true;
}

} // namespace

// The tables each purpose reads: a data package reads the applicants only, and a code package
// reads the code tables only. A database reads all of those plus the status tables and two further
// tables.
QStringList jetTablesFor(JetPurpose purpose)
{
    switch (purpose) {
    case JetPurpose::DataPackage:
        return {Applicants};
    case JetPurpose::CodePackage:
        return schema::codeTables();
    case JetPurpose::Database:
        return QStringList{Applicants} + schema::codeTables() + schema::statusTables()
               + QStringList{QStringLiteral("TABLEFIELD_NAME"), QStringLiteral("T_DMBLIST")};
    }
    // Reached only for a purpose outside the enum.
    return {};
}

// The result is returned whatever the outcome; ok is true only after the target file is in place.
JetConversion convertJetFile(const QString &jetFile, const QString &targetFile, JetPurpose purpose,
                             TaskReporter *reporter)
{
    JetConversion result;
    Converter(purpose, result, reporter).run(jetFile, targetFile);
    return result;
}

} // namespace kvam
