/*
 * Checks that previewPackage reports the same counts and field changes that the real import then
 * makes, while writing nothing to the data, the history table or the log folder. initTestCase
 * builds one package of four people, which is checked against two stored ones. The data rows
 * repeat the test with and without updateStatus, which decides whether z_shbz is among the changed
 * fields. A last test saves the preview as a workbook and reads it back with Python's openpyxl,
 * and is skipped when that module is missing.
 */
#include "data/Schema.h"
#include "exchange/PackageFixture.h"
#include "exchange/PackageRuns.h"
#include "exchange/PreviewWorkbook.h"
#include "support/OfficeReading.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace kvam;
using test::Person;

// The preview runs the real merge and rolls it back: it writes nothing, and
// the import that follows does exactly what it said.
class TestImportPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void previewWritesNothingAndTheImportAgrees_data();
    void previewWritesNothingAndTheImportAgrees();
    void savedAsWorkbook();

private:
    // Package path set once in initTestCase and reused by every test.
    QString m_package;
    QTemporaryDir m_files;
    const QList<Person> m_stored = {{"330100198001010011", "张三"}, {"330100198001010022", "李四"}};
};

void TestImportPreview::initTestCase()
{
    m_package = m_files.filePath("office-e.ps");
    Person changed{"330100198001010011", "张三丰"};
    changed.bz = QStringLiteral("新备注");
    changed.shbz = 0; // taken only with the flags
    // A new person, a changed one, an unchanged one, one whose name is too long.
    QVERIFY(test::makePackage(
        m_package,
        {{"330100198001010033", "王五"}, changed, m_stored.at(1), {"330100198001010044", "名字长得超过了八个字"}},
        test::withoutKey()));
}

void TestImportPreview::previewWritesNothingAndTheImportAgrees_data()
{
    QTest::addColumn<bool>("updateStatus");
    QTest::addColumn<QStringList>("fields");
    // With flags kept, z_shbz stays out of the change; with flags taken, it is listed last.
    QTest::newRow("flags kept") << false << QStringList{"z_xm", "z_bz"};
    QTest::newRow("flags taken") << true << QStringList{"z_xm", "z_bz", "z_shbz"};
}

void TestImportPreview::previewWritesNothingAndTheImportAgrees()
{
    QFETCH(bool, updateStatus);
    QFETCH(QStringList, fields);
    test::TestUi ui;
    // No generated records, so only the two of m_stored are present.
    test::TestAppDir dir(0);
    QVERIFY(test::insertPeople(dir.db(), m_stored));
    const QString before = test::contentOf(dir.db());
    // History row count before the preview; the preview's rollback must leave it unchanged.
    const int entries = dir.scalar("SELECT count(*) FROM grjbxx00_history").toInt();
    const ImportOptions options{true, updateStatus};

    test::Reporter reporter;
    ContinueFlag = 1;
    const PackagePreview preview = previewPackage(m_package, options, reporter);
    QVERIFY2(preview.ok, qPrintable(preview.message));
    QCOMPARE(test::contentOf(dir.db()), before);
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00_history").toInt(), entries);
    QVERIFY(QDir(dir.file("log")).isEmpty());
    // Worked counts: …033 is added; …011 and …022 are updates, of which only …011 differs; …044 is
    // refused for its long name.
    QCOMPARE(preview.added, 1);
    QCOMPARE(preview.updated, 2);
    QCOMPARE(preview.changed, 1);
    QCOMPARE(preview.unchanged, 1);
    QCOMPARE(preview.refused, 1);
    QCOMPARE(preview.changes.size(), 1);
    const RecordChange &change = preview.changes.first();
    QCOMPARE(change.zjhm, QStringLiteral("330100198001010011"));
    QStringList columns;
    for (const FieldChange &f : change.fields)
        columns << f.column;
    QCOMPARE(columns, fields);
    QCOMPARE(change.fields.first().before, QStringLiteral("张三"));
    QCOMPARE(change.fields.first().after, QStringLiteral("张三丰"));
    if (updateStatus) {
        // A flag by its name.
        QVERIFY2(change.fields.last().after.startsWith("未通过") || change.fields.last().after.contains("（0）"),
                 qPrintable(change.fields.last().after));
    }
    QCOMPARE(preview.refusals.size(), 1);
    // The refusal message must cite z_xm's limit of 8 characters.
    QVERIFY2(preview.refusals.first().contains("z_xm超过8个字符"), qPrintable(preview.refusals.first()));

    // The import does what the preview said.
    const ImportOutcome outcome = test::runImport(m_package, options);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.added, preview.added);
    QCOMPARE(outcome.updated, preview.updated);
    QCOMPARE(outcome.failed, preview.refused);
    // One update history entry for each changed person, so the count must equal preview.changed.
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00_history WHERE action = 'update'").toInt(), preview.changed);
    // The fields the import changed, from its history entry.
    QStringList imported;
    for (const QString &c : schema::applicantColumns()) {
        // Compares one column of the update entry with the current row. IS NOT counts NULL as a
        // value. A photo column left NULL in history while photos_kept is positive counts as
        // unchanged.
        if (dir.scalar(QString("SELECT h.%1 IS NOT g.%1 AND NOT (h.%1 IS NULL AND h.photos_kept > 0 AND '%1' IN "
                               "('z_grzp', 'z_zjzp')) FROM grjbxx00_history h JOIN grjbxx00 g ON g.z_zjhm = h.person "
                               "WHERE h.action = 'update'")
                           .arg(c))
                .toBool())
            imported << c;
    }
    // The columns the import changed must be exactly those the preview listed, in schema order.
    QCOMPARE(imported, columns);
    // The import's log must carry the same refusal text the preview gave.
    QVERIFY(test::logOf(outcome).join('\n').contains(preview.refusals.first()));
}

void TestImportPreview::savedAsWorkbook()
{
    if (!test::hasPythonModule("openpyxl"))
        QSKIP("python3-openpyxl is not installed");
    test::TestUi ui;
    test::TestAppDir dir(0);
    QVERIFY(test::insertPeople(dir.db(), m_stored));
    // Options {true, false}: flags kept, so z_shbz is not part of the change.
    const QList<PackagePreview> previews = previewPackages({m_package}, {true, false});
    const QString file = m_files.filePath("preview.xlsx");
    QString error;
    QVERIFY2(savePreviewWorkbook(previews, file, &error), qPrintable(error));
    const QJsonDocument cells = test::runPythonJson(
        "import json, sys, openpyxl\n"
        "b = openpyxl.load_workbook(sys.argv[1])\n"
        "print(json.dumps([[[c for c in r] for r in ws.iter_rows(values_only=True)] for ws in b.worksheets]))\n",
        {file});
    const QJsonArray sheets = cells.array();
    // Three sheets, holding the summary, the changes and the refusals; row 0 of each is a header,
    // so data is read from row 1.
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets.at(0).toArray().at(1).toArray().at(0).toString(), QStringLiteral("office-e.ps"));
    QCOMPARE(sheets.at(0).toArray().at(1).toArray().at(1).toInt(), 1);
    QCOMPARE(sheets.at(1).toArray().at(1).toArray().at(1).toString(), QStringLiteral("330100198001010011"));
    QCOMPARE(sheets.at(1).toArray().at(1).toArray().at(4).toString(), QStringLiteral("张三"));
    QCOMPARE(sheets.at(1).toArray().at(1).toArray().at(5).toString(), QStringLiteral("张三丰"));
    QVERIFY(sheets.at(2).toArray().at(1).toArray().at(1).toString().contains("z_xm超过8个字符"));
}

QTEST_GUILESS_MAIN(TestImportPreview)
#include "tst_importpreview.moc"
