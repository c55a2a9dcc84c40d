/*
 * Tests that the created schema refuses exactly the listed values. For each value, one insert goes
 * into the typed table. The same insert goes into a copy of the table without types, where
 * problemSql must name the same refusal. Both inserts are undone through a savepoint, so every row
 * starts from the empty tables. A last test checks the stored version and that every created table
 * is STRICT.
 */
#include "data/Database.h"
#include "data/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kvam;

// The schema refuses what the Windows edition's engine refused, and takes
// what it took; the check a package reader runs (problemSql on a table
// without types) says the same of every value.
class TestSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void valuesOfColumns_data();
    void valuesOfColumns();
    void createdTablesCarryTheVersion();

private:
    // The temporary directory lives for the whole test case and holds the database file s.db.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

void TestSchema::initTestCase()
{
    QString error;
    m_db = openSqlite(QStringLiteral("schema"), m_dir.filePath(QStringLiteral("s.db")), {.create = true}, &error);
    QVERIFY2(m_db.isOpen(), qPrintable(error));
    QVERIFY2(schema::create(m_db, &error), qPrintable(error));
    QSqlQuery q(m_db);
    // The same columns without types or checks, as an old package has them.
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE loose_person AS SELECT * FROM grjbxx00 WHERE 0")));
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE loose_code AS SELECT * FROM T_DM_GRJBXX00_XB WHERE 0")));
}

void TestSchema::cleanupTestCase()
{
    // The member is emptied before the connection is closed, so this object holds no copy of it.
    m_db = QSqlDatabase();
    closeSqlite(QStringLiteral("schema"));
}

void TestSchema::valuesOfColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value"); // SQL
    // An empty refusal means the value must be stored; otherwise it is the expected message.
    QTest::addColumn<QString>("refusal");

    const QString person = QStringLiteral("grjbxx00");
    const QString code = QStringLiteral("T_DM_GRJBXX00_XB");
    // What the Windows edition allowed.
    QTest::newRow("NULL in a code") << person << "z_xb"
                                    << "NULL"
                                    << "";
    QTest::newRow("empty text") << person << "z_xm"
                                << "''"
                                << "";
    QTest::newRow("eight characters") << person << "z_xm"
                                      << "'阿依古丽·买买提'"
                                      << "";
    QTest::newRow("photo of no bytes") << person << "z_grzp"
                                       << "x''"
                                       << "";
    QTest::newRow("smallest code") << person << "z_mz"
                                   << "-2147483648"
                                   << "";
    QTest::newRow("largest code") << person << "z_dwxz"
                                  << "2147483647"
                                  << "";
    QTest::newRow("leap day") << person << "z_csrq"
                              << "'2000-02-29'"
                              << "";
    QTest::newRow("empty date") << person << "z_cjgzsj"
                                << "''"
                                << "";
    // SQLite's printf repeats the character to the precision: 65535 characters is the bound, and
    // 65536 is refused below.
    QTest::newRow("memo at its bound") << person << "z_bz"
                                       << "printf('%.65535c', 'x')"
                                       << "";
    // 8388608 bytes is exactly 8 MiB; zeroblob(8388609) below is one byte past it.
    QTest::newRow("photo at its bound") << person << "z_grzp"
                                        << "zeroblob(8388608)"
                                        << "";
    // What it refused.
    QTest::newRow("word as a code") << person << "z_sbdj"
                                    << "'abc'"
                                    << "z_sbdj不是整数";
    QTest::newRow("caption as a code") << person << "z_xb"
                                       << "'男'"
                                       << "z_xb不是整数";
    QTest::newRow("fraction as a code") << person << "z_dwxz"
                                        << "3.75"
                                        << "z_dwxz不是整数";
    // 2147483648 is 2^31, one past the largest 32-bit integer.
    QTest::newRow("code past 32 bits") << person << "z_jsfs"
                                       << "2147483648"
                                       << "z_jsfs超出整数范围";
    QTest::newRow("number as a date") << person << "z_csrq"
                                      << "12345"
                                      << "z_csrq不是yyyy-MM-dd格式的有效日期";
    QTest::newRow("day past the month") << person << "z_csrq"
                                        << "'2001-02-30'"
                                        << "z_csrq不是yyyy-MM-dd格式的有效日期";
    QTest::newRow("date without zeros") << person << "z_csrq"
                                        << "'2001-2-3'"
                                        << "z_csrq不是yyyy-MM-dd格式的有效日期";
    QTest::newRow("the word now") << person << "z_xrjszgsj"
                                  << "'now'"
                                  << "z_xrjszgsj不是yyyy-MM-dd格式的有效日期";
    QTest::newRow("nine characters") << person << "z_xm"
                                     << "'阿依古丽·买买提甲'"
                                     << "z_xm超过8个字符";
    QTest::newRow("long name") << person << "z_xm"
                               << "printf('%.20000c', 'x')"
                               << "z_xm超过8个字符";
    QTest::newRow("long memo") << person << "z_bz"
                               << "printf('%.65536c', 'x')"
                               << "z_bz超过65535个字符";
    QTest::newRow("photo past its bound") << person << "z_zjzp"
                                          << "zeroblob(8388609)"
                                          << "z_zjzp超过8MB";
    QTest::newRow("text as a photo") << person << "z_grzp"
                                     << "'jpeg'"
                                     << "z_grzp不是照片数据";
    QTest::newRow("bytes as text") << person << "z_dh1"
                                   << "x'3133'"
                                   << "z_dh1不是文本";
    QTest::newRow("long unit code") << person << "z_gzdw"
                                    << "'11011001200130010'"
                                    << "z_gzdw超过16个字符";
    QTest::newRow("blank identity number") << person << "z_zjhm"
                                           << "'   '"
                                           << "z_zjhm为空";
    // Outer blanks are accepted: the 18 characters inside are within the bound.
    QTest::newRow("identity number with blanks") << person << "z_zjhm"
                                                 << "' 53010319790505831x '"
                                                 << "";
    // Pads '1' to 37 characters, so the value is refused for its length, not as blank.
    QTest::newRow("identity number among blanks") << person << "z_zjhm"
                                                  << "printf('%-37s', '1')"
                                                  << "z_zjhm超过18个字符";
    QTest::newRow("long identity number") << person << "z_zjhm"
                                          << "'5301031979050583120'"
                                          << "z_zjhm超过18个字符";
    QTest::newRow("code name past 100") << code << "z_mc"
                                        << "printf('%.101c', 'x')"
                                        << "z_mc超过100个字符";
    QTest::newRow("code without a code") << code << "z_bm"
                                         << "NULL"
                                         << "z_bm为空";
    QTest::newRow("level as a word") << code << "z_dj"
                                     << "'一'"
                                     << "z_dj不是整数";
}

void TestSchema::valuesOfColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, refusal);

    const bool person = table == QLatin1String("grjbxx00");
    // Each table's key is filled in. When the column under test is the key itself, it is inserted
    // alone, so the key takes the test value.
    const QString key = person ? QStringLiteral("z_zjhm") : QStringLiteral("z_bm");
    const QString keyValue = column == key ? value : QStringLiteral("'1'");
    const QString columns = column == key ? key : key + QLatin1Char(',') + column;
    const QString values = column == key ? keyValue : keyValue + QLatin1Char(',') + value;

    QSqlQuery q(m_db);
    // The savepoint covers both inserts, so the rollback at the end undoes them.
    QVERIFY(q.exec(QStringLiteral("SAVEPOINT t")));
    const bool stored = q.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, values));
    // The typed table must store the value exactly when no refusal is expected.
    QCOMPARE(stored, refusal.isEmpty());
    if (!stored)
        QVERIFY2(q.lastError().text().contains(column), qPrintable(q.lastError().text()));

    const QString loose = person ? QStringLiteral("loose_person") : QStringLiteral("loose_code");
    const QList<schema::Column> &spec = schema::columnsOf(table);
    // The loose table has no checks, so this insert always succeeds and the value is judged by
    // problemSql alone.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(loose, columns, values)));
    // problemSql yields null for a sound row. Otherwise it yields a number coding the column and
    // the kind: problem / 2 indexes the spec, and an odd number means out of bounds. For example,
    // 7 gives spec.at(3) and OutOfBounds.
    QVERIFY(q.exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(schema::problemSql(spec), column, loose)));
    QVERIFY(q.next());
    QString found;
    if (!q.isNull(0)) {
        const int problem = q.value(0).toInt();
        // A null or all-blank value is passed as blank, which the blank-key rows expect to turn
        // into the empty-value refusal.
        const bool blank = q.isNull(1) || q.value(1).toString().trimmed().isEmpty();
        found = schema::problemText(spec.at(problem / 2),
                                    problem % 2 ? schema::Problem::OutOfBounds : schema::Problem::WrongType, blank);
    }
    QCOMPARE(found, refusal);
    // Rolling back to the savepoint undoes both inserts, and RELEASE ends it.
    QVERIFY(q.exec(QStringLiteral("ROLLBACK TO t")));
    QVERIFY(q.exec(QStringLiteral("RELEASE t")));
}

void TestSchema::createdTablesCarryTheVersion()
{
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
    QCOMPARE(q.value(0).toInt(), schema::Version);
    // Counts the tables whose statement ends in STRICT.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND sql LIKE '%STRICT'")));
    QVERIFY(q.next());
    // And the change history's two tables.
    QCOMPARE(q.value(0).toInt(), schema::tables().size() + 2);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
