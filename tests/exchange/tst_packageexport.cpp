/*
 * Calls exportPackage directly and inspects what it wrote with libzip and SQLite. entriesOf lists
 * the archive's entries with their compression methods. unpack extracts the packaged database the
 * way an import does, and column runs a query and returns its first column as text. The tests
 * check that a package holds exactly one deflated entry named kvam.mdb, that a selection export
 * carries only the chosen people but every code table, and that a failed export leaves the target,
 * the main database and the temporary folders as they were.
 */
#include "PackageFixture.h"
#include "data/Schema.h"
#include "exchange/ExportJob.h"
#include "support/TestAppDir.h"

#include <QTemporaryDir>

#include <zip.h>

using namespace kvam;

// Writing packages: the whole database or the selection, always one entry
// kvam.mdb, never a package that holds more than the selection.
class TestPackageExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void packageHoldsOneDeflatedEntry_data();
    void packageHoldsOneDeflatedEntry();
    void filteredPackageHoldsTheSelection_data();
    void filteredPackageHoldsTheSelection();
    void failedExportWritesNoPackage_data();
    void failedExportWritesNoPackage();

private:
    struct Entry {
        QString name;
        // Stays -1 only for a default-built Entry; entriesOf fills it from the entry's stat.
        int method = -1;
    };
    // Returns an empty list when the archive cannot be opened or fails libzip's consistency check,
    // so a broken package fails the size comparisons instead of stopping the test.
    static QList<Entry> entriesOf(const QString &package);
    // The package's database, unpacked as an import would.
    QString unpack(const QString &package);
    static QStringList column(QSqlDatabase db, const QString &sql);

    QTemporaryDir m_out;
};

QList<TestPackageExport::Entry> TestPackageExport::entriesOf(const QString &package)
{
    QList<Entry> entries;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        entries << Entry{QString::fromUtf8(stat.name), stat.comp_method};
    }
    // The archive is opened read-only, so it is discarded rather than closed.
    zip_discard(archive);
    return entries;
}

QString TestPackageExport::unpack(const QString &package)
{
    // The same path is reused on every call and removed first, so a stale extraction is never
    // read; an empty string means the extraction failed.
    const QString file = m_out.filePath("unpacked.db");
    QFile::remove(file);
    return extractPackageDatabase(package, file) == UnpackFailure::None ? file : QString();
}

QStringList TestPackageExport::column(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    QStringList values;
    // The error text goes into the values, so a failing QCOMPARE shows why the query failed.
    if (!query.exec(sql))
        values << query.lastError().text();
    while (query.next())
        values << query.value(0).toString();
    return values;
}

void TestPackageExport::packageHoldsOneDeflatedEntry_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("name");

    QTest::newRow("whole database") << true << "全部.ps";
    QTest::newRow("selection") << false << "查询.ps";
    QTest::newRow("name without extension") << true << "package";
    QTest::newRow("name of the entry") << false << "kvam.mdb";
}

void TestPackageExport::packageHoldsOneDeflatedEntry()
{
    QFETCH(bool, whole);
    QFETCH(QString, name);

    test::TestAppDir dir(30);
    dir.writeCondition({" 1=1 "});
    const QString target = m_out.filePath(name);
    // An archive already there with other entries is replaced, not updated.
    {
        // An archive with two entries, one of them already named kvam.mdb, stands at the target
        // before the export.
        zip_t *old = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        for (const char *entry : {"kvam.mdb", "other.txt"})
            zip_file_add(old, entry, zip_source_buffer(old, "x", 1, 0), 0);
        QCOMPARE(zip_close(old), 0);
        QCOMPARE(entriesOf(target).size(), 2);
    }

    // Twice in one run, the second over the first.
    for (int run = 0; run < 2; ++run) {
        // The second pass writes over the package made by the first one.
        const ExportOutcome outcome = exportPackage(target, whole, QueryConFile);
        QVERIFY2(outcome.ok, qPrintable(outcome.errorText));
        const QList<Entry> entries = entriesOf(target);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().name, QStringLiteral("kvam.mdb"));
        QCOMPARE(entries.first().method, ZIP_CM_DEFLATE);
    }
    const QString db = unpack(target);
    QVERIFY(!db.isEmpty());
    QSqlDatabase package = openSqlite("export-check", db, {.readOnly = true});
    QCOMPARE(column(package, "select count(*) from grjbxx00"), QStringList{"30"});
    // The code and status tables go out in full for both whole and selection exports.
    for (const QString &table : schema::codeTables() + schema::statusTables()) {
        const QString count = "select count(*) from " + table;
        QCOMPARE(column(package, count), column(dir.db(), count));
    }
    QCOMPARE(column(package, "select z_zjhm from grjbxx00 order by z_zjhm"),
             column(dir.db(), "select z_zjhm from grjbxx00 order by z_zjhm"));
    package = {};
    closeSqlite("export-check");
    // No hidden name.part file is left beside the target.
    QVERIFY(!QFileInfo::exists(QFileInfo(target).absolutePath() + "/." + name + ".part"));
}

void TestPackageExport::filteredPackageHoldsTheSelection_data()
{
    QTest::addColumn<QStringList>("condition");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("NULL condition travels") << QStringList{"(z_xb = 1)"} << QStringList{"1", "3"};
    QTest::newRow("everything") << QStringList{" 1=1 "} << QStringList{"1", "2", "3"};
    QTest::newRow("1=0") << QStringList{"1=0"} << QStringList{};
    QTest::newRow("1=2") << QStringList{"1=2"} << QStringList{};
    // The two lines are read as a single condition written in Jet's style, with a double-quoted
    // string.
    QTest::newRow("two lines, Jet text") << QStringList{"(z_xm = \"甲\"", " or z_xb = 2) and z_xb <> 9"}
                                         << QStringList{"1", "2", "3"};
}

void TestPackageExport::filteredPackageHoldsTheSelection()
{
    QFETCH(QStringList, condition);
    QFETCH(QStringList, kept);

    test::TestAppDir dir;
    QVERIFY(test::insertPeople(dir.db(), {{"1", "甲"}, {"2", "乙"}, {"3", "丙"}}));
    dir.exec("update grjbxx00 set z_xb = 1 where z_zjhm = '1'");
    // This remark exists only in person 2's row of the main database, and it is searched for in
    // the raw file below.
    dir.exec("update grjbxx00 set z_xb = 2, z_bz = '乙的备注只在主库' where z_zjhm = '2'");
    dir.writeCondition(condition);

    const QString target = m_out.filePath("selection.ps");
    const ExportOutcome outcome = exportPackage(target, false, QueryConFile);
    QVERIFY2(outcome.ok, qPrintable(outcome.errorText));
    const QString db = unpack(target);
    QVERIFY(!db.isEmpty());
    {
        QSqlDatabase package = openSqlite("export-check", db, {.readOnly = true});
        QCOMPARE(column(package, "select z_zjhm from grjbxx00 order by z_zjhm"), kept);
        const QString codes = "select count(*) from T_DM_GRJBXX00_GZDW";
        QCOMPARE(column(package, codes), column(dir.db(), codes));
    }
    closeSqlite("export-check");
    // A person left out leaves nothing of himself in the file.
    QFile file(db);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so a left-out person's data is caught even if it sits only in
    // unused pages.
    QCOMPARE(file.readAll().contains(QStringLiteral("乙的备注只在主库").toUtf8()), kept.contains("2"));
}

void TestPackageExport::failedExportWritesNoPackage_data()
{
    QTest::addColumn<QStringList>("condition");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");

    // A condition that cannot be used is refused with the selection's message.
    const auto refused = [](const char *reason) {
        return QStringLiteral("查询条件文件querycon.sql中的条件无效（") + QString::fromUtf8(reason)
               + QStringLiteral("），请重新定制查询");
    };
    QTest::newRow("unknown column") << QStringList{"(z_nosuch = 1)"} << "out.ps" << refused("数据库不能执行此条件");
    QTest::newRow("no condition") << QStringList{} << "out.ps" << refused("没有条件");
    QTest::newRow("second statement") << QStringList{"1=1; drop table T_DM_GRJBXX00_XB"} << "out.ps"
                                      << refused("有分号“;”，只能有一个条件");
    // The target is the live database file itself; the next row points into a folder that does not
    // exist.
    QTest::newRow("onto the database") << QStringList{" 1=1 "} << "data/kvam.mdb"
                                       << "导出个人信息时出错";
    QTest::newRow("into a missing folder") << QStringList{" 1=1 "} << "missing/out.ps"
                                           << "导出个人信息时出错";
}

void TestPackageExport::failedExportWritesNoPackage()
{
    QFETCH(QStringList, condition);
    QFETCH(QString, target);
    QFETCH(QString, message);

    test::TestAppDir dir(5);
    dir.writeCondition(condition);
    const QString before = test::contentOf(dir.db());
    const QString file = target.startsWith("data/") ? dir.file(target) : m_out.filePath(target);
    // Targets in the output folder start as an older package, so the test can show that a failed
    // export keeps it.
    if (!target.startsWith("data/") && !target.startsWith("missing/")) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older package") > 0);
    }
    const QByteArray targetBefore = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const ExportOutcome outcome = exportPackage(file, false, QueryConFile);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, message);
    QFile after(file);
    // The target can be opened exactly when it existed before, and its bytes are unchanged.
    QCOMPARE(after.open(QIODevice::ReadOnly), !targetBefore.isEmpty());
    QCOMPARE(after.isOpen() ? after.readAll() : QByteArray(), targetBefore);
    // No copy of the database stays behind to fill the disk, and nothing
    // half-written beside the target.
    QCOMPARE(QDir(dir.file("temp")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(QDir(m_out.path()).entryList({".*.part*"}, QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(test::contentOf(dir.db()), before);
    // The drop in the second-statement row did not run: the code table still has its two rows.
    QCOMPARE(dir.scalar("select count(*) from T_DM_GRJBXX00_XB"), QVariant(2));
}

QTEST_GUILESS_MAIN(TestPackageExport)
#include "tst_packageexport.moc"
