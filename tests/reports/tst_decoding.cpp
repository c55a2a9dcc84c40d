/*
 * Compares the two ways rows get their decoded names: in the program (Decoding::InProgram) and by
 * the statement's sub-selects (Decoding::ByStatement). Both run on the query, record list and
 * roster selects, over applicants built to hit awkward codes. initTestCase builds one shared
 * TestAppDir with these cases for the first two tests. rowsEqualTheStatements compares cells,
 * NULLs included, and outputsEqualTheStatements compares kvam-cli output and the written xlsx and
 * docx parts. statementWhereTheProgramCannotDecode alters code tables in a directory of its own,
 * expecting decodesInProgram to report false and both ways still to give the same rows.
 */
#include "ReportFixture.h"
#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/DecodedRows.h"
#include "data/GrxxColumns.h"
#include "reports/RecordListExport.h"
#include "reports/ReportColumns.h"
#include "reports/Roster.h"
#include "support/OfficeReading.h"

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

using namespace kvam;
using namespace kvam::test;

namespace {

// Applicants and code tables with everything where decoding in the program
// could part from the statement's sub-selects.
bool addDecodingCases(TestAppDir &dir)
{
    // Names with blanks around them, which the statement keeps; a name that
    // is NULL.
    dir.exec("update T_DM_GRJBXX00_ZYJSZG set z_mc = '  工程技术人员 ' where z_bm = '01'");
    // A trailing blank on a unit's name, which must survive decoding.
    dir.exec("update T_DM_GRJBXX00_GZDW set z_mc = '省教育厅 ' where z_bm = '1101000000000000'");
    // A code whose name is NULL.
    dir.exec("update T_DM_GRJBXX00_XW set z_mc = null where z_bm = '3'");
    // z_last_xl is numeric: "014" and "14" both match 14, and the row first
    // in the table answers.
    dir.exec("delete from T_DM_GRJBXX00_XL where z_bm = '14'");
    dir.exec("insert into T_DM_GRJBXX00_XL (z_bm, z_mc) values ('014', '零一四'), ('14', '硕士研究生毕业')");
    // A code stored with a leading blank.
    dir.exec("insert into T_DM_GRJBXX00_MZ (z_bm, z_mc) values (' 60', '带空格的代码')");

    // An applicant with every decoded column NULL.
    const QHash<QString, QVariant> null = {
        {"z_sbxl", QVariant()},       {"z_sbzg", QVariant()},     {"z_sbdj", QVariant()}, {"z_xb", QVariant()},
        {"z_mz", QVariant()},         {"z_first_xl", QVariant()}, {"z_gzdw", QVariant()}, {"z_yijzgbm", QVariant()},
        {"z_first_sxzy", QVariant()}, {"z_dwxz", QVariant()},     {"z_psbz", QVariant()}, {"z_cszy", QVariant()},
    };
    // Codes that no code table holds, and an empty z_cszy.
    const QHash<QString, QVariant> unknown = {
        {"z_sbxl", "99"}, {"z_sbzg", "9999"}, {"z_sbdj", 99}, {"z_xb", 9}, {"z_mz", 99}, {"z_gzdw", "9999999999999999"},
        {"z_dwxz", 77},   {"z_zkbz", 5},      {"z_cszy", ""},
    };
    // A name with blanks around it, a tab and a CRLF in z_bz, and an empty z_dh2.
    const QHash<QString, QVariant> odd = {
        {"z_xm", "  两头空格 "},  {"z_sbxl", "01"}, {"z_last_xl", 14}, {"z_last_xw", 3}, {"z_mz", 60},
        {"z_bz", "一\t二\r\n三"}, {"z_dh2", ""},
    };
    // The chain stops at the first failed insert; six applicants here and three below make nine.
    bool ok = addApplicant(dir, "330101199001010011", "张三") && addApplicant(dir, "330101199001010022", "无码", null)
              && addApplicant(dir, "330101199001010033", "错码", unknown)
              && addApplicant(dir, "330101199001010044", "怪码", odd)
              && addApplicant(dir, "330101199001010055", "未审", {{"z_shbz", 0}})
              && addApplicant(dir, "330101199001010066", "空审", {{"z_shbz", QVariant()}});
    // The same five codes: the roster orders them by identity number, not
    // in the order they were stored.
    for (const char *zjhm : {"330101199001010099", "330101199001010077", "330101199001010088"})
        ok = ok && addApplicant(dir, zjhm, "同码", {{"z_sbxl", "02"}, {"z_sbzg", "0203"}});
    return ok;
}

struct Row {
    QList<QByteArray> values; // a null QByteArray for NULL
    bool operator==(const Row &) const = default;
};

QList<Row> readAll(TestAppDir &dir, const DecodedSelect &select, Decoding decoding, bool *inProgram,
                   QList<QByteArray> *names = nullptr)
{
    DecodedRows rows;
    // On failure the list is empty and *inProgram is left as it was, so callers start it at the
    // opposite of what they expect.
    if (!rows.open(sqliteHandle(dir.db()), select, decoding)) {
        qWarning("%s", qPrintable(rows.error()));
        return {};
    }
    *inProgram = rows.decodesInProgram();
    if (names)
        *names = rows.columnNames();
    QList<Row> all;
    while (rows.next()) {
        Row row;
        for (int i = 0; i < rows.columnCount(); ++i)
            row.values << (rows.text(i) ? QByteArray(rows.text(i), rows.size(i)) : QByteArray());
        all << row;
    }
    return all;
}

// Each condition is given as lines; "a code table's names" spans two of them.
const QList<std::pair<const char *, QStringList>> conditions = {
    {"every record", {" 1=1 "}},
    {"decoded columns", {"(z_sbxl = \"01\" or z_mz = 99 or z_sbxl is null)"}},
    {"an indexed column", {"(z_yijzgbm = \"1101000000000000\")"}},
    {"a sub-select ordered by a decoded column",
     {"(z_zjhm in (select z_zjhm from grjbxx00 order by z_sbxl desc, z_zjhm limit 4))"}},
    {"a code table's names", {"(z_sbxl in (select z_bm from T_DM_GRJBXX00_ZYJSZG", "where z_mc like \"%技术%\"))"}},
    {"nothing", {"1=0"}},
};

} // namespace

class TestDecoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowsEqualTheStatements_data();
    void rowsEqualTheStatements();
    void outputsEqualTheStatements_data();
    void outputsEqualTheStatements();
    void statementWhereTheProgramCannotDecode_data();
    void statementWhereTheProgramCannotDecode();

private:
    // Shared by the first two tests; the third builds its own directory because it alters code
    // tables.
    std::unique_ptr<TestAppDir> m_dir;
    // Holds the workbooks and documents written while the test object lives.
    QTemporaryDir m_out;
};

void TestDecoding::initTestCase()
{
    m_dir = std::make_unique<TestAppDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(addDecodingCases(*m_dir));
    QVERIFY(loadDisplayNames(*m_dir));
}

void TestDecoding::rowsEqualTheStatements_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("condition");
    // Three selects times six conditions give 18 rows.
    for (const char *select : {"query", "record list", "roster"}) {
        for (const auto &[name, lines] : conditions)
            QTest::addRow("%s, %s", select, name) << QString::fromLatin1(select) << lines;
    }
}

void TestDecoding::rowsEqualTheStatements()
{
    QFETCH(QString, select);
    QFETCH(QStringList, condition);
    const CurrentSelection selection = CurrentSelection::fromLines(condition);
    QVERIFY(selection.isValid());
    const DecodedSelect decoded = select == "query"         ? grxxSelect(selection)
                                  : select == "record list" ? recordListSelect(selection.expressionLines())
                                                            : rosterSelect(selection.expressionLines());
    bool inProgram = false;
    // Started at true so a failed open cannot pass the check that it is false.
    bool byProgram = true;
    QList<QByteArray> names, statementNames;
    const QList<Row> ours = readAll(*m_dir, decoded, Decoding::InProgram, &inProgram, &names);
    const QList<Row> statement = readAll(*m_dir, decoded, Decoding::ByStatement, &byProgram, &statementNames);
    QVERIFY(inProgram);
    QVERIFY(!byProgram);
    QCOMPARE(names, statementNames);
    // Column names and row counts must agree before cells are compared.
    QCOMPARE(ours.size(), statement.size());
    for (qsizetype i = 0; i < ours.size(); ++i) {
        for (qsizetype j = 0; j < names.size(); ++j) {
            // value(j) gives a null array if a row is shorter than the names.
            const QByteArray a = ours[i].values.value(j), b = statement[i].values.value(j);
            // QByteArray's == treats null and empty as equal, so isNull is compared too, telling
            // NULL from an empty string.
            QVERIFY2(a == b && a.isNull() == b.isNull(),
                     qPrintable(QStringLiteral("row %1, %2: \"%3\" against \"%4\"")
                                    .arg(i + 1)
                                    .arg(QString::fromUtf8(names[j]), QString::fromUtf8(a), QString::fromUtf8(b))));
        }
    }
    // With every record, the query and the record list give all nine applicants and the roster
    // gives seven.
    if (condition.first() == " 1=1 ")
        QCOMPARE(ours.size(), select == "roster" ? 7 : 9);
}

void TestDecoding::outputsEqualTheStatements_data()
{
    QTest::addColumn<QStringList>("condition");
    for (const auto &[name, lines] : conditions)
        QTest::addRow("%s", name) << lines;
}

// kvam-cli query against the statement's rows written as TSV here; the record
// list and the roster written both ways.
void TestDecoding::outputsEqualTheStatements()
{
    QFETCH(QStringList, condition);
    TestUi ui;
    TestProgress progress;
    m_dir->writeCondition(condition);
    const CurrentSelection selection = CurrentSelection::fromLines(condition);

    QProcess cli;
    // KVAM_APP_DIR locates the built kvam-cli; it is given up to 60 seconds to finish.
    cli.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), {"--dir", m_dir->path(), "query"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    bool inProgram = true;
    QList<QByteArray> names;
    // The expected TSV is built from the statement's rows, with a header line of column names.
    const QList<Row> rows = readAll(*m_dir, grxxSelect(selection), Decoding::ByStatement, &inProgram, &names);
    QByteArray tsv = names.join('\t') + '\n';
    for (const Row &row : rows) {
        QList<QByteArray> fields;
        for (QByteArray value : row.values)
            fields << value.replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
        tsv += fields.join('\t') + '\n';
    }
    QCOMPARE(cli.readAllStandardOutput(), tsv);

    // Blanks become hyphens in file names: "every record" gives "every-record-list.xlsx".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString list = m_out.filePath(tag + "-list.xlsx"), listByStatement = m_out.filePath(tag + "-list-s.xlsx");
    QCOMPARE(exportRecordList(selection, list).end, ReportEnd::Finished);
    QCOMPARE(exportRecordList(selection, listByStatement, Decoding::ByStatement).end, ReportEnd::Finished);
    const QByteArray sheet = zipEntry(list, "xl/worksheets/sheet1.xml");
    // A second sheet row appears exactly when some record matched.
    QVERIFY(sheet.contains("<row r=\"2\"") == !rows.isEmpty());
    QCOMPARE(sheet, zipEntry(listByStatement, "xl/worksheets/sheet1.xml"));
    // Shared strings must match as well, since the sheet refers to them.
    QCOMPARE(zipEntry(list, "xl/sharedStrings.xml"), zipEntry(listByStatement, "xl/sharedStrings.xml"));

    const QString roster = m_out.filePath(tag + "-roster.docx"), rosterByStatement = m_out.filePath(tag + "-r-s.docx");
    QCOMPARE(buildRoster(selection, roster).end, ReportEnd::Finished);
    QCOMPARE(buildRoster(selection, rosterByStatement, Decoding::ByStatement).end, ReportEnd::Finished);
    QCOMPARE(zipEntry(roster, "word/document.xml"), zipEntry(rosterByStatement, "word/document.xml"));
    // Neither way may show the user any message.
    QVERIFY(ui.messages().isEmpty());
}

// Code tables that compare their codes otherwise than the program decodes, and
// an order by a decoded column's name: the statement answers, with its rows.
void TestDecoding::statementWhereTheProgramCannotDecode_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("orderBy");
    // Rebuilds a table with new column definitions: it creates the new table, copies z_bm and
    // z_mc, drops the old one and renames the new; SQLite cannot change a column's type or
    // collation in place.
    const auto replaceTable = [](const char *table, const char *columns, const char *options = "") {
        const QString t = QString::fromLatin1(table);
        return QStringList{QStringLiteral("create table replaced (%1) %2")
                               .arg(QString::fromLatin1(columns), QString::fromLatin1(options)),
                           QStringLiteral("insert into replaced select z_bm, z_mc from %1").arg(t),
                           QStringLiteral("drop table %1").arg(t),
                           QStringLiteral("alter table replaced rename to %1").arg(t)};
    };
    // Under NOCASE the applicant's 'X1' matches the table's 'x1'.
    QTest::newRow("codes compared regardless of case")
        << replaceTable("T_DM_GRJBXX00_SXZY", "z_bm TEXT COLLATE NOCASE NOT NULL, z_mc TEXT")
               + QStringList{"insert into T_DM_GRJBXX00_SXZY values ('x1', '带字母的专业')",
                             "update grjbxx00 set z_first_sxzy = 'X1'"}
        << QString();
    // ANY keeps 101 a number in a strict table; elsewhere it would be numeric
    // and match the text "101".
    QTest::newRow("codes of type ANY")
        << replaceTable("T_DM_GRJBXX00_CSZY", "z_bm ANY NOT NULL, z_mc TEXT", "STRICT")
               + QStringList{"insert into T_DM_GRJBXX00_CSZY values (101, '任意类型的代码')",
                             "update grjbxx00 set z_cszy = '101'"}
        << QString();
    // The table is rebuilt WITHOUT ROWID, so it has no row numbers.
    QTest::newRow("a code table without row numbers")
        << replaceTable("T_DM_GRJBXX00_MZ", "z_bm TEXT PRIMARY KEY, z_mc TEXT", "WITHOUT ROWID") << QString();
    // No table changes; only the order names a decoded column.
    QTest::newRow("ordered by a decoded column's name") << QStringList() << QStringLiteral(" order by z_sbxl, z_zjhm ");
}

void TestDecoding::statementWhereTheProgramCannotDecode()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, orderBy);
    TestAppDir dir;
    QVERIFY(addDecodingCases(dir));
    for (const QString &sql : changes)
        dir.exec(sql);
    const QStringList condition = CurrentSelection::everyRecord().expressionLines();
    const DecodedSelect select = orderBy.isEmpty() ? recordListSelect(condition)
                                                   : reportSelect(grxxColumns(), " where 1=1 and ", condition, orderBy);
    // Started at true so a failed open cannot pass the final check that inProgram is false.
    bool inProgram = true, byProgram = true;
    const QList<Row> ours = readAll(dir, select, Decoding::InProgram, &inProgram);
    QCOMPARE(ours, readAll(dir, select, Decoding::ByStatement, &byProgram));
    // All nine applicants must still come back.
    QCOMPARE(ours.size(), 9);
    QVERIFY(!inProgram);
}

QTEST_GUILESS_MAIN(TestDecoding)
#include "tst_decoding.moc"
