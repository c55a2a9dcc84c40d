/*
 * Runs every committed package fixture through the import and compares, byte for byte, the rows
 * after the merge and the import log with the expected files in the case's folder.
 * test::addFixtureRows supplies one row per case folder, and each case's settings can name the
 * package file, the import options and the columns to compare. The package is copied into the test
 * app's own in folder first, so the log mentions that copy's path, which is then swapped for a
 * placeholder. Any message shown through TestUi fails the case.
 */
#include "app/ProgramDate.h"
#include "data/Schema.h"
#include "exchange/PackageFixture.h"
#include "jet/JetReaderProcess.h"
#include "support/FixtureCases.h"
#include "support/TableText.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QDate>
#include <QDir>
#include <QStringEncoder>

using namespace kvam;

// The package reader against the committed packages of tests/data/packages:
// each case's rows after the merge and its import log, byte for byte.
class TestPackageFixtures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every case reads the package through this helper program, so it is set once before the first
    // case.
    void initTestCase() { setJetReaderProgram(QStringLiteral(KVAM_APP_DIR "/kvam-jet-reader")); }
    void mergesAsRecorded_data() { test::addFixtureRows(QStringLiteral("packages")); }
    void mergesAsRecorded();
};

void TestPackageFixtures::mergesAsRecorded()
{
    QFETCH(QString, folder);
    const auto settings = test::caseSettings(folder);
    test::TestAppDir dir;
    QVERIFY(dir.isValid());
    test::TestUi ui;

    QString error;
    QVERIFY2(test::insertStartingRows(folder, dir.db(), &error), qPrintable(error));
    // The package is merged from the program's own folder, not the source tree.
    const QString input = QDir(folder).filePath(settings->value(QStringLiteral("package"), "package.ps").toString());
    const QString package = dir.file(QStringLiteral("in/") + QFileInfo(input).fileName());
    QVERIFY(QDir().mkpath(dir.file(QStringLiteral("in"))));
    QVERIFY2(QFile::copy(input, package), qPrintable(input));

    const QStringList options = settings->value(QStringLiteral("options")).toStringList();
    // The day is taken before the import, and the check below also accepts the day after it, so a
    // run that crosses midnight still passes.
    const QDate day = QDate::currentDate();
    test::runImport(
        package, {options.contains(QStringLiteral("all-records")), options.contains(QStringLiteral("update-status"))});
    QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('\n'))));

    // The date stands only in the log's name; the package's path in its text.
    const QStringList logs = QDir(dir.file(QStringLiteral("log"))).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    const QString logName = QStringLiteral("文件[") + QFileInfo(package).fileName() + QStringLiteral("]的导入日志.log");
    QVERIFY2(logs.first() == formatProgramDate(day) + logName
                 || logs.first() == formatProgramDate(QDate::currentDate()) + logName,
             qPrintable(logs.first()));
    QByteArray log = test::fixtureBytes(dir.file(QStringLiteral("log")), logs.first());
    // The log is written in GBK, so the path must be encoded the same way before it can be found
    // and replaced with {package}.
    log.replace(QByteArray(QStringEncoder("GBK")(package)), "{package}");
    const QString logDifference = test::fixtureDifference(folder, QStringLiteral("expected-log.log"), log);

    QStringList columns;
    // Names are trimmed, so the list setting may carry spaces after its commas. With no columns
    // setting, all of schema::applicantColumns() are compared.
    for (const QString &column : settings->value(QStringLiteral("columns")).toStringList())
        columns << column.trimmed();
    if (columns.isEmpty())
        columns = schema::applicantColumns();
    const QByteArray rows = test::tableText(
        dir.db(), QStringLiteral("select %1 from grjbxx00 order by z_zjhm").arg(columns.join(QStringLiteral(", "))));
    const QString rowsDifference = test::fixtureDifference(folder, QStringLiteral("expected-rows.tsv"), rows);
    // Both differences are worked out before either is checked, so the rows are read even when the
    // log already differs.
    QVERIFY2(logDifference.isEmpty(), qPrintable(logDifference));
    QVERIFY2(rowsDifference.isEmpty(), qPrintable(rowsDifference));
}

QTEST_GUILESS_MAIN(TestPackageFixtures)
#include "tst_packagefixtures.moc"
