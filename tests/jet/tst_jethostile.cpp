#include "JetFixture.h"
#include "exchange/PackageFixture.h"
#include "support/TestAppDir.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace kvam;

// Damaged and foreign Jet packages: each is refused whole with a message that
// says why, in bounded time and memory; the database stays as it was and
// nothing is left outside temp/ and log/. The one exception is a file cut
// short in its unused last page, whose rows are all intact.
class TestJetHostile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refusedWithoutHarm_data();
    void refusedWithoutHarm();
    void intactRowsOfATruncatedFileImportWhole();
    void limitsEndAReaderThatWillNotStop_data();
    void limitsEndAReaderThatWillNotStop();
    void missingReaderIsNamed();

private:
    // A package of office-a's database with patches applied.
    QString patchedPackage(const QString &name, const QList<std::pair<QByteArray, QByteArray>> &patches);
    QString script(const QString &name, const QByteArray &body);

    QTemporaryDir m_files;
    QByteArray m_officeA;
};

void TestJetHostile::initTestCase()
{
    test::useBuiltJetReader();
    QVERIFY(test::unpackDatabase("office-a.ps", m_files.filePath("office-a.mdb")));
    m_officeA = test::readAll(m_files.filePath("office-a.mdb"));
}

QString TestJetHostile::patchedPackage(const QString &name, const QList<std::pair<QByteArray, QByteArray>> &patches)
{
    const QString database = m_files.filePath(name + ".mdb");
    const QString package = m_files.filePath(name + ".ps");
    const QByteArray bytes = test::patched(m_officeA, patches);
    if (bytes.isEmpty() || !test::writeAll(database, bytes) || !writePackage(package, database))
        qWarning("cannot make %s", qPrintable(package));
    return package;
}

QString TestJetHostile::script(const QString &name, const QByteArray &body)
{
    const QString file = m_files.filePath(name);
    test::writeAll(file, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
}

void TestJetHostile::refusedWithoutHarm_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("reason");

    const QString cutOrBroken = "已损坏或不完整，无法读取";
    const QString garbled = "已损坏：有";
    const struct {
        const char *file;
        QString reason;
    } hostile[] = {
        {"h01-trunc-in-header", cutOrBroken},
        {"h02-trunc-after-4-pages", cutOrBroken},
        {"h03-trunc-mid-file", "已损坏：个人基本信息表grjbxx00记有300条记录，只读出224条"},
        {"h05-header-random-jet3-claim", "是Jet 3格式（Access 97）的数据文件"},
        {"h06-tdef-grjbxx00-random", cutOrBroken},
        {"h07-data-pages-random", "已损坏：个人基本信息表grjbxx00记有300条记录，只读出260条"},
        {"h08-data-row-offsets", "已损坏：个人基本信息表grjbxx00记有300条记录，读出的记录多于此数"},
        {"h09-lval-pages-random", garbled},
        {"h10-lval-chain-loop-and-eof", garbled},
    };
    for (const auto &h : hostile)
        QTest::newRow(h.file) << test::jetData(QStringLiteral("hostile/%1.ps").arg(QLatin1String(h.file))) << h.reason;

    // Sound Jet files of another schema or another engine.
    QTest::newRow("no grjbxx00") << patchedPackage("no-table", {{test::ucs2("grjbxx00"), test::ucs2("grjbxx01")}})
                                 << "没有个人基本信息表grjbxx00";
    // The column's name in the table definition, between the lengths of its
    // own name and of the next one.
    const QByteArray length4("\x08\x00", 2), length6("\x0c\x00", 2);
    QTest::newRow("a column missing") << patchedPackage(
        "no-column", {{length4 + test::ucs2("z_bz") + length6, length4 + test::ucs2("z_by") + length6}})
                                      << "个人基本信息表grjbxx00缺少字段z_bz";
    QTest::newRow("Access 2007") << patchedPackage("ace", {{"Standard Jet DB", "Standard ACE DB"}})
                                 << "是Access 2007或更新版本格式的数据文件";
    // A name of an applicant the Windows edition cannot have written.
    QTest::newRow("text outside GBK") << patchedPackage("hangul", {{test::ucs2("孙志刚"), test::ucs2("孙한刚")}})
                                      << "字段z_xm含有GBK无法表示的字符（U+D55C）";
    // Neither Jet nor SQLite, and nothing at all.
    const QString empty = m_files.filePath("empty.mdb");
    test::writeAll(empty, {});
    writePackage(m_files.filePath("empty.ps"), empty);
    QTest::newRow("empty database") << m_files.filePath("empty.ps") << "中的kvam.mdb是空文件";
}

void TestJetHostile::refusedWithoutHarm()
{
    QFETCH(QString, package);
    QFETCH(QString, reason);
    QVERIFY(QFileInfo::exists(package));

    test::TestAppDir dir(20);
    const QString before = test::contentOf(dir.db());
    dir.db().close();
    QStringList filesBefore;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        filesBefore << it.next();

    const ImportOutcome outcome = test::runImport(package, {true, true});
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains(reason), qPrintable(outcome.message));
    QCOMPARE(outcome.added + outcome.updated, 0);
    QVERIFY2(test::logOf(outcome).join('\n').contains(reason), qPrintable(test::logOf(outcome).join('\n')));
    QCOMPARE(test::contentOf(dir.db()), before);

    // Only the unpacked database and the log are new, and no reader output
    // or half-converted file is left even in temp/.
    QStringList added;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (!filesBefore.contains(file) && file != dir.file("temp/kvam.mdb") && !file.startsWith(dir.file("log/"))
            && file != dir.file("error.log"))
            added << file;
    }
    QVERIFY2(added.isEmpty(), qPrintable(added.join(' ')));
}

void TestJetHostile::intactRowsOfATruncatedFileImportWhole()
{
    test::TestAppDir dir(0);
    dir.db().close();
    const ImportOutcome outcome = test::runImport(test::jetData("hostile/h04-trunc-last-1000.ps"), {true, false});
    QVERIFY2(outcome.ok, qPrintable(outcome.message));
    QCOMPARE(outcome.added, 300);
    const QString difference =
        test::tableDifference(dir.databaseFile(), test::jetData("office-a.sqlite"), "grjbxx00", "*", "z_zjhm");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestJetHostile::limitsEndAReaderThatWillNotStop_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("timedOut");

    // Stand-ins for libmdb on a hostile file: a reader that hangs, one that
    // spins, one that eats memory. Only the limits stop them.
    QTest::newRow("hangs") << script("hang.sh", "exec /bin/sleep 600") << true;
    QTest::newRow("spins") << script("spin.sh", "while :; do :; done") << false;
    QTest::newRow("eats memory") << script("eat.sh", "exec /usr/bin/perl -e '$x .= \"x\" x 1048576 while 1'") << false;
}

void TestJetHostile::limitsEndAReaderThatWillNotStop()
{
    QFETCH(QString, program);
    QFETCH(bool, timedOut);
    JetReadLimits limits;
    limits.addressSpace = qint64(256) << 20;
    limits.cpuSeconds = 1;
    limits.fileSize = 1 << 20;
    // Far beyond the processor limit, except for the reader that sleeps.
    limits.wallMilliseconds = timedOut ? 1000 : 120000;

    setJetReaderProgram(program);
    const JetReadResult result = runJetReader(test::jetData("codes.psc"), m_files.filePath("out"), {}, limits);
    test::useBuiltJetReader();
    QVERIFY(result.failure != JetReadFailure::None);
    QCOMPARE(result.failure == JetReadFailure::TimedOut, timedOut);
}

void TestJetHostile::missingReaderIsNamed()
{
    test::TestAppDir dir(0);
    dir.db().close();
    setJetReaderProgram(dir.file("nowhere/kvam-jet-reader"));
    const ImportOutcome outcome = test::runImport(test::jetData("office-a.ps"), {true, false});
    test::useBuiltJetReader();
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.contains("找不到读取程序kvam-jet-reader"), qPrintable(outcome.message));
}

QTEST_GUILESS_MAIN(TestJetHostile)
#include "tst_jethostile.moc"
