/*
 * Tests the startup switch-over of a Windows-edition Jet database in data/kvam.mdb to the
 * program's own SQLite database. Each test writes a Jet file into a fresh program directory and
 * queues the user's answer in TestUi. It then calls migrateDatabaseAtStart, or migrateJetDatabase
 * directly, and checks the returned state, the messages shown, the files in data/ and temp/, the
 * GBK migration log and the migrated tables. The helpers are shared by all tests. m_officeA holds
 * office-a's raw Jet bytes, unpacked once in initTestCase, and several tests patch or overwrite
 * those bytes.
 */
#include "JetFixture.h"
#include "app/untGlobal.h"
#include "data/Schema.h"
#include "jet/DatabaseSignature.h"
#include "jet/JetMigration.h"
#include "jet/gui/JetStartup.h"
#include "platform/GbkText.h"
#include "server/ServerConfig.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace kvam;

// An office switching over: its Windows edition's database becomes ours,
// every table and every cell, the original kept beside it, a log of what
// was taken and what was not; a damaged or declined one changes nothing.
class TestJetMigration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyTableArrives_data();
    void everyTableArrives();
    void declinedChangesNothing();
    void notAskedWhileAServerIsConfigured();
    void damagedDatabaseIsRefusedWhole();
    void recordsItCannotTakeAreLogged();
    void wrappedPictureIsUnwrapped();

private:
    // A program directory whose data/kvam.mdb is the given Jet database.
    static void putDatabase(const test::TestAppDir &dir, const QByteArray &bytes);
    // Lists file names in data/, hidden ones included, sorted by name so comparisons with a fixed
    // list are stable.
    static QStringList dataFiles(const test::TestAppDir &dir);
    // Returns the one migration log's text, or an empty string when there is no such log or more
    // than one, so every contains() check on it then fails.
    static QString logText(const test::TestAppDir &dir);

    QTemporaryDir m_files;
    QByteArray m_officeA;
};

void TestJetMigration::initTestCase()
{
    test::useBuiltJetReader();
    // Unpacked once, so every test that patches office-a starts from the same bytes.
    QVERIFY(test::unpackDatabase("office-a.ps", m_files.filePath("office-a.mdb")));
    m_officeA = test::readAll(m_files.filePath("office-a.mdb"));
}

void TestJetMigration::putDatabase(const test::TestAppDir &dir, const QByteArray &bytes)
{
    QVERIFY(test::writeAll(dir.databaseFile(), bytes));
}

QStringList TestJetMigration::dataFiles(const test::TestAppDir &dir)
{
    return QDir(dir.file("data")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString TestJetMigration::logText(const test::TestAppDir &dir)
{
    // Log files are found by the substring 迁移日志 in their name, and their lines are decoded from
    // GBK.
    const QStringList logs = QDir(dir.file("log")).entryList({"*迁移日志*"}, QDir::Files);
    return logs.size() == 1 ? readGbkLines(dir.file("log/" + logs.first())).join('\n') : QString();
}

void TestJetMigration::everyTableArrives_data()
{
    QTest::addColumn<QString>("office");
    QTest::newRow("office-a") << "office-a";
    QTest::newRow("office-d, other physical types") << "office-d";
}

void TestJetMigration::everyTableArrives()
{
    QFETCH(QString, office);
    test::TestAppDir dir(0);
    dir.db().close();
    // The package's database is unpacked straight into data/kvam.mdb, where startup looks for it.
    QVERIFY(test::unpackDatabase(office + ".ps", dir.databaseFile()));
    const QByteArray original = test::readAll(dir.databaseFile());
    test::TestUi ui;
    // The queued Yes answers the question that startup asks before migrating.
    ui.queueAnswer(MsgAnswer::Yes);

    QCOMPARE(migrateDatabaseAtStart(), StartupDatabase::Migrated);
    const auto messages = ui.messages();
    // Exactly two messages: the Yes/No question captioned 选择, then the notice captioned 提示 with
    // the count of 300 persons.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).caption, QStringLiteral("选择"));
    QCOMPARE(messages.at(0).buttons, MsgButtons::YesNo);
    QCOMPARE(messages.at(1).caption, QStringLiteral("提示"));
    QVERIFY2(messages.at(1).text.contains("共迁移人员300名"), qPrintable(messages.at(1).text));

    // The file at the same path must now be SQLite, so the original has to have been moved aside,
    // not left in place.
    QCOMPARE(databaseFileKind(dir.databaseFile()), DatabaseFileKind::Sqlite);
    const QString expected = test::jetData(office + ".sqlite");
    // Rows are paired by rowid, so the migration must also keep the Jet file's row order for every
    // table.
    QStringList tables =
        QStringList{"grjbxx00", "TABLEFIELD_NAME", "T_DMBLIST"} + schema::codeTables() + schema::statusTables();
    for (const QString &table : tables) {
        const QString difference = test::tableDifference(dir.databaseFile(), expected, table, "*", "rowid");
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The original stays beside it, byte for byte.
    const QStringList files = dataFiles(dir);
    QCOMPARE(files.size(), 2);
    // Whichever of the two names is not kvam.mdb is the kept original, e.g. with
    // ["kvam-windows-…", "kvam.mdb"] index 0 is chosen.
    const QString kept = files.at(files.at(0) == "kvam.mdb" ? 1 : 0);
    QVERIFY2(kept.startsWith("kvam-windows-"), qPrintable(kept));
    QCOMPARE(test::readAll(dir.file("data/" + kept)), original);
    // No temporary file of the conversion may remain in temp/.
    QVERIFY(QDir(dir.file("temp")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    const QString log = logText(dir);
    QVERIFY2(log.contains("个人基本信息表grjbxx00：原有300条记录，迁移300条"), qPrintable(log));
    QVERIFY(log.contains("表T_DMBLIST：原有18条记录，迁移18条"));
    QVERIFY(log.contains("原数据库已保存为" + dir.file("data/" + kept)));
}

void TestJetMigration::declinedChangesNothing()
{
    test::TestAppDir dir(0);
    dir.db().close();
    putDatabase(dir, m_officeA);
    test::TestUi ui;
    ui.queueAnswer(MsgAnswer::No);

    // Answering No leaves the Jet file as the only file in data/, unchanged, and the program ends
    // as it does when it cannot open its database.
    QCOMPARE(migrateDatabaseAtStart(), StartupDatabase::Refused);
    QCOMPARE(dataFiles(dir), QStringList{"kvam.mdb"});
    QCOMPARE(test::readAll(dir.databaseFile()), m_officeA);
    // The end of a program whose database cannot be opened.
    QCOMPARE(ui.last().text, QStringLiteral("链接数据库失败"));
    QCOMPARE(ui.last().caption, QStringLiteral("错误"));
}

// The program then works on the server; the file is not its database.
void TestJetMigration::notAskedWhileAServerIsConfigured()
{
    test::TestAppDir dir(0);
    dir.db().close();
    putDatabase(dir, m_officeA);
    // A server configuration in the program directory means the local Jet file is not the
    // database, so startup reports Ready without asking or touching it.
    QVERIFY(test::writeAll(ServerConfig::fileIn(dir.path()), "host=/tmp\ndatabase=kvam\nuser=clerk\n"));
    test::TestUi ui;

    QCOMPARE(migrateDatabaseAtStart(), StartupDatabase::Ready);
    QVERIFY(ui.messages().isEmpty());
    QCOMPARE(test::readAll(dir.databaseFile()), m_officeA);
}

void TestJetMigration::damagedDatabaseIsRefusedWhole()
{
    test::TestAppDir dir(0);
    dir.db().close();
    // The hostile package with randomized long-value pages is unpacked into place, so its database
    // is the one startup finds.
    QVERIFY(test::unpackDatabase("hostile/h09-lval-pages-random.ps", dir.databaseFile()));
    const QByteArray damaged = test::readAll(dir.databaseFile());
    test::TestUi ui;
    ui.queueAnswer(MsgAnswer::Yes);

    // Even after Yes, a damaged database is refused whole: data/ keeps only the damaged file, byte
    // for byte, and temp/ stays empty.
    QCOMPARE(migrateDatabaseAtStart(), StartupDatabase::Refused);
    QCOMPARE(dataFiles(dir), QStringList{"kvam.mdb"});
    QCOMPARE(test::readAll(dir.databaseFile()), damaged);
    QVERIFY(QDir(dir.file("temp")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(ui.last().caption, QStringLiteral("错误"));
    QVERIFY2(ui.last().text.contains("已损坏"), qPrintable(ui.last().text));
    const QString log = logText(dir);
    // The log names each damaged record by identity number and name before the failure line.
    QVERIFY2(log.contains("已损坏的记录如下：") && log.contains("530103197905058312-孙志刚"), qPrintable(log));
    QVERIFY(log.contains("迁移失败："));
}

void TestJetMigration::recordsItCannotTakeAreLogged()
{
    test::TestAppDir dir(0);
    dir.db().close();
    // A name the Windows edition cannot have written, an identity number with
    // a lower-case check letter, and a later person's number whose stored form
    // is an earlier person's number.
    putDatabase(dir, test::patched(m_officeA, {{test::ucs2("孙志刚"), test::ucs2("孙한刚")},
                                               {"53030219921114974X", "53030219921114974x"},
                                               {"53010319911223440X", "53012119810116511x"}}));

    // Called directly with the same path as source and destination, and without a UI, so no
    // question is asked.
    const MigrationResult result = migrateJetDatabase(dir.databaseFile(), dir.databaseFile(), nullptr);
    QVERIFY2(result.ok, qPrintable(result.message));
    const QString log = logText(dir);
    // The log is GBK: the character shows as "?" and by its code.
    QVERIFY2(
        log.contains("未迁移的记录如下：\n个人基本信息表grjbxx00：530103197905058312-孙?刚：字段z_xm含有GBK无法表示的"
                     "字符（U+D55C）"),
        qPrintable(log));
    // The lower-case check letter is upper-cased, and the change is logged as old form → new form.
    QVERIFY(log.contains("\"53030219921114974x\" → \"53030219921114974X\""));
    // Both persons of one number are kept and listed, never merged.
    QVERIFY2(log.contains("统一校验码X的大小写后相同，请核对后合并：\n53012119810116511X：53012119810116511X-余立伟\n"
                          "53012119810116511X：53012119810116511x-丁新民"),
             qPrintable(log));
    // Only the record with the Hangul name is left out: 300 read, 299 migrated.
    QVERIFY(log.contains("个人基本信息表grjbxx00：原有300条记录，迁移299条"));
    QVERIFY(migrationSummary(result).contains("有1条记录未能迁移"));
    QVERIFY(migrationSummary(result).contains("有1组人员的证件号码"));
    // The one colliding group yields two entries here, one for each of its two persons.
    QCOMPARE(result.collisions.size(), 2);

    // Everyone else arrives as the Windows edition held them; the numbers in
    // their stored form, but for the one whose stored form was taken.
    const QString expected = dir.file("expected.sqlite");
    QVERIFY(QFile::copy(test::jetData("office-a.sqlite"), expected));
    {
        QSqlDatabase db = openSqlite("expected", expected);
        QSqlQuery q(db);
        // The expected database starts from office-a's rows and drops the skipped person.
        QVERIFY(q.exec("DELETE FROM grjbxx00 WHERE z_zjhm = '530103197905058312'"));
        // The later person keeps the stored lower-case form, because its upper-case form already
        // belongs to the earlier person; 53030219921114974x needs no change, as its upper-cased
        // form is what office-a.sqlite already holds.
        QVERIFY(q.exec("UPDATE grjbxx00 SET z_zjhm = '53012119810116511x' WHERE z_zjhm = '53010319911223440X'"));
    }
    closeSqlite("expected");
    const QString difference = test::tableDifference(dir.databaseFile(), expected, "grjbxx00", "*", "rowid");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestJetMigration::wrappedPictureIsUnwrapped()
{
    // A picture put in through Access's "insert object": Access's header, an
    // OLE 1.0 embedded object whose native data is the JPEG, presentation data
    // after it. It takes the place of a photo that several records share.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(image.save(&buffer, "JPG"));
    // Little-endian helpers: le16 gives the low byte first, and le32 gives the low 16 bits first,
    // each half itself little-endian.
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); };
    const QByteArray name("Package\0", 8), cls("Package\0", 8);
    // Access's header, then the object's name and class strings. Both are eight bytes with the
    // terminating zero, and their sizes enter the length fields.
    QByteArray wrapped = le16(0x1C15) + le16(20 + name.size() + cls.size()) + le32(2) + le16(name.size())
                         + le16(cls.size()) + le16(20) + le16(20 + name.size()) + QByteArray(4, '\xFF') + name + cls;
    // The embedded object ends with the native data's byte count followed by the JPEG itself.
    wrapped += le32(0x0501) + le32(2) + le32(cls.size()) + cls + le32(0) + le32(0) + le32(jpeg.size()) + jpeg;

    // office-a.sqlite is the source of the original photo bytes and of the count of records
    // sharing them.
    QSqlDatabase expectedDb = openSqlite("expected", test::jetData("office-a.sqlite"), {.readOnly = true});
    QSqlQuery photo(expectedDb);
    QVERIFY(photo.exec("SELECT z_grzp FROM grjbxx00 WHERE z_zjhm = '532601199701226543'") && photo.next());
    const QByteArray original = photo.value(0).toByteArray();
    QCOMPARE(original.size(), 1576);
    QVERIFY(wrapped.size() < original.size());
    // Zero padding brings the wrapped picture to exactly 1576 bytes, so replacing the original
    // inside the Jet file keeps every page and length intact.
    wrapped += QByteArray(original.size() - wrapped.size(), '\0');
    QSqlQuery sharing(expectedDb);
    // Counts the records whose personal or certificate photo is that same picture; more than one
    // is required, so sharing is exercised.
    QVERIFY(sharing.exec("SELECT count(*) FROM grjbxx00 WHERE z_grzp = (SELECT z_grzp FROM grjbxx00 WHERE z_zjhm = "
                         "'532601199701226543') OR z_zjzp = (SELECT z_grzp FROM grjbxx00 WHERE z_zjhm = "
                         "'532601199701226543')")
            && sharing.next());
    const int records = sharing.value(0).toInt();
    QVERIFY(records > 1);
    expectedDb.close();
    closeSqlite("expected");

    test::TestAppDir dir(0);
    dir.db().close();
    // QByteArray::replace swaps every occurrence of the original bytes, so every record that
    // shares the photo gets the wrapped form.
    putDatabase(dir, QByteArray(m_officeA).replace(original, wrapped));
    const MigrationResult result = migrateJetDatabase(dir.databaseFile(), dir.databaseFile(), nullptr);
    QVERIFY2(result.ok, qPrintable(result.message));
    QSqlQuery unwrapped(dir.db());
    unwrapped.prepare("SELECT count(*) FROM grjbxx00 WHERE z_grzp = :p_grzp OR z_zjzp = :p_zjzp");
    unwrapped.bindValue(":p_grzp", jpeg);
    unwrapped.bindValue(":p_zjzp", jpeg);
    QVERIFY(unwrapped.exec() && unwrapped.next());
    // The same number of records now hold the bare JPEG. The header, the object fields and the
    // padding are all stripped, and the sharing is preserved.
    QCOMPARE(unwrapped.value(0).toInt(), records);
}

QTEST_GUILESS_MAIN(TestJetMigration)
#include "tst_jetmigration.moc"
