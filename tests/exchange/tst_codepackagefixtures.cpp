/*
 * Runs the code upgrade against each committed code package case and compares what it produced
 * with that case's recorded expectations. Each data row names a case folder. For each case the
 * test builds a fresh application directory, takes the code tables as text, copies the folder's
 * codes.psc in and calls UpgradeCodes. The messages shown through the test UI, the error log and
 * the code tables afterwards are each compared with the folder's expected files. A case whose
 * settings give codes as "unchanged" instead requires the tables to equal the earlier text
 * exactly.
 */
#include "app/untGlobal.h"
#include "data/Schema.h"
#include "exchange/CodeUpgrade.h"
#include "support/FixtureCases.h"
#include "support/ReportedOutcome.h"
#include "support/TableText.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kvam;

namespace {

// The fifteen code tables of db, in upgrade order, each in code order.
QByteArray codeTablesText(QSqlDatabase db)
{
    // Each select tags its rows with its place in the list as n, so ordering by n keeps tables in
    // the order schema::codeTables gives, and z_bm then orders codes within a table; the third
    // table's rows get n = 2.
    QStringList selects;
    for (const QString &table : schema::codeTables()) {
        selects << QStringLiteral("select %1 as n, '%2' as z_table, z_bm, z_mc, z_pym, z_sjbm, z_dj, z_sfky from %2")
                       .arg(selects.size())
                       .arg(table);
    }
    // Union all keeps every row, even identical rows from two tables; n is left out of the outer
    // select, so the text holds only the table name and the six code columns.
    return test::tableText(db, QStringLiteral("select z_table, z_bm, z_mc, z_pym, z_sjbm, z_dj, z_sfky from (%1) "
                                              "order by n, z_bm")
                                   .arg(selects.join(QStringLiteral(" union all "))));
}

} // namespace

// The code upgrade against the committed code packages of
// tests/data/codepackages: each case's messages, error log and code tables.
class TestCodePackageFixtures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void upgradesAsRecorded_data() { test::addFixtureRows(QStringLiteral("codepackages")); }
    void upgradesAsRecorded();
};

void TestCodePackageFixtures::upgradesAsRecorded()
{
    QFETCH(QString, folder);
    const auto settings = test::caseSettings(folder);
    test::TestAppDir dir;
    QVERIFY(dir.isValid());
    test::TestUi ui;
    const QByteArray before = codeTablesText(dir.db());
    // The fixture's connection is closed before the upgrade runs, so the test holds no open handle
    // on the database during it.
    dir.db().close();
    const QString package = dir.file(QStringLiteral("codes.psc"));
    QVERIFY(QFile::copy(QDir(folder).filePath(QStringLiteral("codes.psc")), package));

    // Set to 1 before each upgrade; a refused upgrade leaves it at 0.
    ContinueFlag = 1;
    // The outcome itself is not checked here: what the case expects is carried by its recorded
    // messages and error log.
    test::reported(UpgradeCodes(package));

    // Each message as kvam-cli writes it: "caption: text".
    QByteArray messages;
    for (const auto &message : ui.messages())
        messages += (message.caption + QStringLiteral(": ") + message.text).toUtf8().replace('\n', "\\n") + '\n';
    const QString messagesDifference =
        test::fixtureDifference(folder, QStringLiteral("expected-messages.txt"), messages);
    const QString errorLogDifference = test::fixtureDifference(
        folder, QStringLiteral("expected-error.log"), test::fixtureBytes(dir.path(), QStringLiteral("error.log")));
    const QByteArray after = codeTablesText(dir.db());
    const QString codes = settings->value(QStringLiteral("codes")).toString();
    // All three texts and the settings are gathered before the first check, because a failing
    // QVERIFY2 leaves the test function.
    QVERIFY2(messagesDifference.isEmpty(), qPrintable(messagesDifference));
    QVERIFY2(errorLogDifference.isEmpty(), qPrintable(errorLogDifference));
    // "unchanged" compares with the text taken before the upgrade; any other value names the file
    // in the case folder that holds the expected tables.
    if (codes == QStringLiteral("unchanged")) {
        QVERIFY(after == before);
    } else {
        const QString difference = test::fixtureDifference(folder, codes, after);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

QTEST_GUILESS_MAIN(TestCodePackageFixtures)
#include "tst_codepackagefixtures.moc"
