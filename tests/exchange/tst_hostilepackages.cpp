/*
 * Feeds malformed and deliberately built packages to the import and to PackageSource, checking
 * that each refusal comes with the expected message and log lines, that the fixture database keeps
 * its content and that no file appears outside temp/ and log/. Package bytes are made in a
 * per-test QTemporaryDir: writeFile stores raw bytes, writeZip builds a ZIP through libzip with
 * entry names kept byte for byte, and packageDatabase returns a SQLite file holding one person,
 * optionally changed by SQL. Whole imports run through test::runImport; other tests walk a package
 * database directly with PackageSource's open, next, entry, problem and failed.
 */
#include "PackageFixture.h"
#include "exchange/PackageSource.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QUuid>

#include <zip.h>

using namespace kvam;

// Packages from other offices are untrusted: whatever a package holds, it
// ends with a message and a log line saying why, the main database stays as
// it was and nothing is written outside temp/.
class TestHostilePackages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusedWithoutHarm_data();
    void refusedWithoutHarm();
    void databaseEntryIsTakenByItsBaseName();
    void walkEndingBeforeItsCountFails();
    void recordsWithValuesTheirColumnsRefuseAreListed_data();
    void recordsWithValuesTheirColumnsRefuseAreListed();
    void valueTooLargeToReadRefusesOnlyItsRecord_data();
    void valueTooLargeToReadRefusesOnlyItsRecord();

private:
    using Entries = QList<std::pair<QByteArray, QByteArray>>;
    // Deflates each entry at the given level, 9 unless a case asks for less.
    QString writeZip(const QString &name, const Entries &entries, int level = 9);
    QString writeFile(const QString &name, const QByteArray &bytes);
    QByteArray packageDatabase(const QStringList &alter = {});

    // Holds every package and source database the tests write; it is removed with the test object.
    QTemporaryDir m_packages;
    // A path no test creates; it must still be absent after each import.
    QString m_outsideDir;
};

void TestHostilePackages::initTestCase()
{
    // A fresh UUID makes the path unique, so its absence afterwards shows that no import created
    // it.
    m_outsideDir = QDir::tempPath() + "/kvam-outside-" + QUuid::createUuid().toString(QUuid::Id128);
}

QString TestHostilePackages::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_packages.filePath(name));
    // A write failure only warns; the path is returned anyway and the case then fails on what the
    // import reports.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// A ZIP with the entries as given, names and all.
QString TestHostilePackages::writeZip(const QString &name, const Entries &entries, int level)
{
    const QString file = m_packages.filePath(name);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const auto &[entry, data] : entries) {
        // The final 0 tells libzip not to free the buffer; entries holds the bytes until
        // zip_close, which is when the data is read.
        zip_source_t *source = zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        // ZIP_FL_ENC_RAW stores each name as given, so names with "..", backslashes or absolute
        // paths reach the archive unchanged.
        const zip_int64_t index = zip_file_add(archive, entry.constData(), source, ZIP_FL_ENC_RAW);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(level));
    }
    if (zip_close(archive) != 0)
        qWarning("zip_close: %s", zip_strerror(archive));
    return file;
}

// A database that would merge one person if it got that far.
QByteArray TestHostilePackages::packageDatabase(const QStringList &alter)
{
    const QString file = m_packages.filePath("source.db");
    // One person with the given id and name; alter statements then change that database.
    if (!test::makePackageDatabase(file, {{"900000000000000001", "不该进来"}}, {}, alter)) {
        qWarning("cannot make %s", qPrintable(file));
        // An empty result makes the cases built from it fail on what the import reports.
        return {};
    }
    QFile db(file);
    db.open(QIODevice::ReadOnly);
    return db.readAll();
}

// package is the file to import, reason is the message's tail after the file name, and unpacked
// tells whether kvam.mdb got extracted into temp/ before the refusal, which changes the expected
// log and temp contents.
void TestHostilePackages::refusedWithoutHarm_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("unpacked");

    const QString notZip = "不是有效的数据包(ZIP)文件";
    const QString damaged = "不完整或已损坏，无法解压缩";
    const QString noDatabase = "中没有数据文件kvam.mdb";
    const QString noTable = "中的数据文件没有个人基本信息表grjbxx00";
    // Built once and reused by the ZIP cases that need a valid database.
    const QByteArray database = packageDatabase();

    QTest::newRow("not a ZIP") << writeFile("text.ps", "这不是数据包") << notZip << false;
    QTest::newRow("empty file") << writeFile("empty.ps", "") << notZip << false;

    const QString whole = writeZip("whole.ps", {{"kvam.mdb", database}});
    QFile wholeFile(whole);
    wholeFile.open(QIODevice::ReadOnly);
    const QByteArray zipped = wholeFile.readAll();
    // Half of a valid ZIP: the central directory at its end is cut off.
    QTest::newRow("truncated") << writeFile("truncated.ps", zipped.left(zipped.size() / 2)) << damaged << false;

    // The sizes in both headers claim 1000 bytes: the data itself is counted.
    QByteArray understated = zipped;
    const auto patch = [&](const char *signature, int offset) {
        // Finds the first occurrence of the signature; the archive has one entry, so that is its
        // header.
        const qsizetype at = understated.indexOf(QByteArray(signature, 4));
        const char small[4] = {char(0xe8), char(0x03), 0, 0};
        understated.replace(at + offset, 4, QByteArray(small, 4));
    };
    // In the ZIP format offset 22 of a local file header holds the uncompressed size, and offset
    // 24 of a central directory header holds the same size.
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    QTest::newRow("header understates the size") << writeFile("understated.ps", understated) << damaged << false;

    QTest::newRow("no kvam.mdb") << writeZip("nodb.ps", {{"readme.txt", "x"}}) << noDatabase << false;
    // No entry has kvam.mdb as its base name, the last one included, so the refusal names the
    // missing database while the test checks that no outside.txt was written.
    QTest::newRow("traversal names") << writeZip("traversal.ps", {{"../../outside.txt", "x"},
                                                                  {"..\\..\\outside.txt", "x"},
                                                                  {QFile::encodeName(m_outsideDir) + "/abs.txt", "x"},
                                                                  {"../../kvam.mdb/../outside.txt", "x"}})
                                     << noDatabase << false;
    // Base names match regardless of case and directory, so sub/KVAM.MDB counts as a second
    // database.
    QTest::newRow("two databases") << writeZip("two.ps", {{"kvam.mdb", database}, {"sub/KVAM.MDB", database}})
                                   << "中有多个数据文件kvam.mdb" << false;
    // 20 MiB of zeros at level 1 packs into a small entry; the refusal comes from the unpacked
    // size.
    QTest::newRow("oversized") << writeZip("bomb.ps", {{"kvam.mdb", QByteArray(20 << 20, '\0')}}, 1)
                               << "中的数据文件解压后超过大小上限" << false;

    // The bytes are unpacked first and refused when opened as SQLite, so unpacked is true from
    // here on.
    QTest::newRow("not SQLite") << writeZip("text-db.ps", {{"kvam.mdb", QByteArray(8192, 'x')}})
                                << "中的kvam.mdb不是有效的数据文件" << true;
    QTest::newRow("no grjbxx00") << writeZip("notable.ps", {{"kvam.mdb", packageDatabase({"DROP TABLE grjbxx00"})}})
                                 << noTable << true;
    // A view under the table's name counts as no table.
    QTest::newRow("grjbxx00 is a view") << writeZip(
        "view.ps", {{"kvam.mdb",
                     packageDatabase({"ALTER TABLE grjbxx00 RENAME TO g", "CREATE VIEW grjbxx00 AS SELECT * FROM g"})}})
                                        << noTable << true;
    // A table that computes its values could fill the disk from a few bytes.
    QTest::newRow("generated photo") << writeZip(
        "generated.ps", {{"kvam.mdb", packageDatabase({"ALTER TABLE grjbxx00 DROP COLUMN z_grzp",
                                                       "ALTER TABLE grjbxx00 ADD COLUMN z_grzp BLOB "
                                                       "AS (zeroblob(20000000))"})}})
                                     << "中的个人基本信息表含有计算字段z_grzp" << true;
    // The column's name holds an escape sequence and a newline; the message shows them as \x1b and
    // \n instead of the raw bytes.
    QTest::newRow("generated column named to steer a terminal")
        << writeZip("escape.ps",
                    {{"kvam.mdb", packageDatabase({"ALTER TABLE grjbxx00 ADD COLUMN \"z\x1b[2J\nx\" INTEGER AS (1)"})}})
        << "中的个人基本信息表含有计算字段z\\x1b[2J\\nx" << true;
    QTest::newRow("virtual table") << writeZip(
        "virtual.ps", {{"kvam.mdb", packageDatabase({"DROP TABLE grjbxx00", "CREATE VIRTUAL TABLE grjbxx00 USING "
                                                                            "fts5(z_xm, z_zjhm)"})}})
                                   << noTable << true;
    QTest::newRow("missing column") << writeZip(
        "nocolumn.ps", {{"kvam.mdb", packageDatabase({"ALTER TABLE grjbxx00 DROP COLUMN z_bz"})}})
                                    << "中的个人基本信息表缺少字段z_bz" << true;
}

void TestHostilePackages::refusedWithoutHarm()
{
    QFETCH(QString, package);
    QFETCH(QString, reason);
    QFETCH(bool, unpacked);

    test::TestAppDir dir(20);
    const QString before = test::contentOf(dir.db());
    // Lists files under the application and package directories, leaving out the application's
    // temp/ and log/.
    const auto filesOutsideTemp = [&]() {
        QStringList files;
        for (const QString &root : {dir.path(), m_packages.path()}) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (!file.startsWith(dir.file("temp/")) && !file.startsWith(dir.file("log/")))
                    files << file;
            }
        }
        return files;
    };
    const QStringList outside = filesOutsideTemp();

    const ImportOutcome outcome = test::runImport(package);

    // Every refusal shares this prefix with the package's file name, followed by the case's
    // reason.
    const QString message = "导入信息时出错：文件[" + QFileInfo(package).fileName() + "]" + reason;
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.message, message);
    // An unpacked package logs the extraction and the closing of the data file before the refusal;
    // the others log only the refusal.
    const QStringList expectedLog =
        unpacked ? QStringList{"解压缩文件" + package + "成功", "关闭数据文件成功！", message} : QStringList{message};
    QCOMPARE(test::logOf(outcome), expectedLog);
    QCOMPARE(test::contentOf(dir.db()), before);
    QCOMPARE(filesOutsideTemp(), outside);
    // Where "../../outside.txt" would land if taken from temp/.
    QVERIFY(!QFileInfo::exists(QFileInfo(dir.path()).dir().filePath("outside.txt")));
    QVERIFY(!QFileInfo::exists(m_outsideDir));
    const QStringList inTemp = QDir(dir.file("temp")).entryList(QDir::Files | QDir::Hidden);
    // temp/ holds only the extracted kvam.mdb, or nothing for packages refused before extraction.
    QCOMPARE(inTemp, unpacked ? QStringList{"kvam.mdb"} : QStringList{});
}

void TestHostilePackages::databaseEntryIsTakenByItsBaseName()
{
    test::TestAppDir dir;
    // The directory part of the name is dropped; the entry's bytes are taken by its base name
    // alone.
    const QString package = writeZip("nested.ps", {{"../../kvam.mdb", packageDatabase()}});
    const ImportOutcome outcome = test::runImport(package, {true, false});
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.added, 1);
    // Written inside temp/, not two levels up as the name would place it.
    QVERIFY(QFileInfo::exists(dir.file("temp/kvam.mdb")));
    QVERIFY(!QFileInfo::exists(QFileInfo(dir.path()).dir().filePath("kvam.mdb")));
}

// A damaged page makes the walk end after 2 of the 3 records its index counts,
// without an error from SQLite (found by the package fuzz target).
void TestHostilePackages::walkEndingBeforeItsCountFails()
{
    const QString file = QStringLiteral(KVAM_SOURCE_DIR "/tests/fuzz/package/short-walk.db");
    PackageSource source;
    QCOMPARE(source.open(file, true), PackageSource::Failure::None);
    QCOMPARE(source.count(), 3);
    // Drains the walk; next returns false both at the end and on failure.
    while (source.next()) {
    }
    // Ending with fewer records than counted is a failure, and the error names both numbers.
    QVERIFY(source.failed());
    QVERIFY(source.error().contains("2 of the 3"));
}

void TestHostilePackages::recordsWithValuesTheirColumnsRefuseAreListed_data()
{
    QTest::addColumn<QString>("column");
    // value is an SQL expression stored in column for person 1 before packing.
    QTest::addColumn<QString>("value"); // SQL
    QTest::addColumn<QString>("entry");

    QTest::newRow("word as a level") << "z_sbdj"
                                     << "'abc'"
                                     << "1-甲：z_sbdj不是整数";
    QTest::newRow("caption as a sex") << "z_xb"
                                      << "'男'"
                                      << "1-甲：z_xb不是整数";
    QTest::newRow("fraction as a kind of unit") << "z_dwxz"
                                                << "3.75"
                                                << "1-甲：z_dwxz不是整数";
    QTest::newRow("number as a birth date") << "z_csrq"
                                            << "12345"
                                            << "1-甲：z_csrq不是yyyy-MM-dd格式的有效日期";
    // The entry shows the name cut to 98 characters with an ellipsis, while the reason gives the
    // 8-character bound.
    QTest::newRow("name of 20,000 characters") << "z_xm"
                                               << "printf('%.20000c', '长')"
                                               << "1-" + QString(98, u'长') + "…：z_xm超过8个字符";
    QTest::newRow("memo of 5 MB") << "z_bz"
                                  << "printf('%.5000000c', 'x')"
                                  << "1-甲：z_bz超过65535个字符";
    QTest::newRow("text as a photo") << "z_grzp"
                                     << "'jpeg'"
                                     << "1-甲：z_grzp不是照片数据";
    // The invalid bytes appear as U+FFFD in the entry; the log comparison below swaps them for
    // '?'.
    QTest::newRow("name of bytes that are no UTF-8") << "z_xm"
                                                     << "CAST(x'fffe20626164' AS TEXT)"
                                                     << "1-\uFFFD\uFFFD bad：z_xm不是有效的UTF-8文本";
    // CR LF inside the name is written as \r\n, so the refused entry stays one log line and cannot
    // pass for the count line.
    QTest::newRow("name with a line of its own") << "z_xm"
                                                 << "'甲' || char(13, 10) || '共新增人员999名.'"
                                                 << "1-甲\\r\\n共新增人员999名.：z_xm超过8个字符";
}

// The record is listed with the column and the reason; the package's other
// records are merged and the database takes nothing of the refused one.
void TestHostilePackages::recordsWithValuesTheirColumnsRefuseAreListed()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, entry);

    test::TestAppDir dir(5);
    const QString before = test::contentOf(dir.db());
    const QString file = m_packages.filePath("values.db");
    // Two people; only person 1 gets the case's value.
    QVERIFY(test::makePackageDatabase(
        file, {{"1", "甲"}, {"2", "乙"}}, test::withoutKey(),
        {QStringLiteral("UPDATE grjbxx00 SET %1 = %2 WHERE z_zjhm = '1'").arg(column, value)}));
    const QString package = m_packages.filePath("values.ps");
    QVERIFY(writePackage(package, file));

    const ImportOutcome outcome = test::runImport(package);
    QVERIFY(outcome.ok);
    // Person 1 is refused and person 2 added from the same package.
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(outcome.added, 1);
    // The first four log lines are skipped; from the fifth come the counts and the two lists.
    QCOMPARE(test::logOf(outcome).mid(4),
             (QStringList{"未能正确导入人员1名.", "共新增人员1名.", "未导入人员信息如下：",
                          QString(entry).replace(u'\uFFFD', u'?'), "新增人员信息如下：", "2-乙"}));
    // Nothing of person 1 reached the database.
    QVERIFY(test::valuesOf(dir.db(), "1", "z_xm").isEmpty());
    dir.exec("DELETE FROM grjbxx00 WHERE z_zjhm = '2'");
    // With person 2 removed again the database equals its earlier content, so the import changed
    // nothing else.
    QCOMPARE(test::contentOf(dir.db()), before);
}

void TestHostilePackages::valueTooLargeToReadRefusesOnlyItsRecord_data()
{
    QTest::addColumn<QString>("value"); // SQL
    QTest::addColumn<QString>("problem");

    // A 40,000,000-byte photo against the 8 MB bound; the memo case uses 40,000,000 characters
    // against its 65535 bound.
    QTest::newRow("photo") << "z_grzp = zeroblob(40000000)"
                           << "z_grzp超过8MB";
    QTest::newRow("memo") << "z_bz = printf('%.40000000c', 'x')"
                          << "z_bz超过65535个字符";
}

// A value past what SQLite hands out is never read whole: its record is
// refused by the column, and the walk goes on after it.
void TestHostilePackages::valueTooLargeToReadRefusesOnlyItsRecord()
{
    QFETCH(QString, value);
    QFETCH(QString, problem);

    const QString file = m_packages.filePath("large.db");
    // Person 2 gets the oversized value; person 3 is made with an extra 0 and is left out of the
    // walk when allRecords is false.
    QVERIFY(test::makePackageDatabase(file, {{"1", "甲"}, {"2", "乙"}, {"3", "丙", 0}, {"4", "丁"}}, test::withoutKey(),
                                      {"UPDATE grjbxx00 SET " + value + " WHERE z_zjhm = '2'"}));
    // Both walking modes must refuse only person 2 and go on to the records after it.
    for (const bool allRecords : {true, false}) {
        PackageSource source;
        QCOMPARE(source.open(file, allRecords), PackageSource::Failure::None);
        QStringList walked;
        while (source.next())
            walked << source.entry() + ":" + source.problem();
        // An oversized value is a problem of its record, not a failure of the walk.
        QVERIFY(!source.failed());
        QStringList expected{"1-甲:", "2-乙:" + problem, "3-丙:", "4-丁:"};
        if (!allRecords)
            expected.removeAt(2);
        QCOMPARE(walked, expected);
    }
    QFile::remove(file);
}

QTEST_GUILESS_MAIN(TestHostilePackages)
#include "tst_hostilepackages.moc"
