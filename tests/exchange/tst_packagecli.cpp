#include "PackageFixture.h"
#include "data/Schema.h"
#include "support/TestAppDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

using namespace kvam;

// kvam-cli export and import as a separate process, down to a kill in the
// middle of a merge.
class TestPackageCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportThenImportReportsEachPackage();
    void killedMergeLeavesWholeRecords();
    void importIntoReadOnlyDatabaseFailsAndSaysWhy();
    void hostileNamesReachLogsAndTerminalEscaped();
    void killedExportLeavesNoPartOfThePackage();
    void killedCliLeavesNoTemporaryFolder_data();
    void killedCliLeavesNoTemporaryFolder();

private:
    static QString cli() { return QStringLiteral(KVAM_APP_DIR "/kvam-cli"); }
    // Bytes a terminal would act on: control characters but the line feed.
    static bool steersTerminal(const QByteArray &bytes)
    {
        return std::any_of(bytes.begin(), bytes.end(),
                           [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; });
    }
};

void TestPackageCli::exportThenImportReportsEachPackage()
{
    QTemporaryDir work;
    const QString package = work.filePath("office.ps");
    {
        test::TestAppDir office;
        QVERIFY(test::insertPeople(office.db(), {{"1", "甲"}, {"2", "乙"}}));
        office.writeCondition({"(z_xm = \"甲\")"});
        QProcess cli;
        cli.start(TestPackageCli::cli(), {"--dir", office.path(), "export", package});
        QVERIFY(cli.waitForFinished());
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardError()), QStringLiteral("提示: 数据已成功导出\n"));
    }
    QFile bad(work.filePath("bad.ps"));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("x") == 1);
    bad.close();

    test::TestAppDir dir;
    QProcess cli;
    cli.start(TestPackageCli::cli(), {"--dir", dir.path(), "import", package, bad.fileName()});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitCode(), 1);
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The failed package has its log too: the line that says why.
    QCOMPARE(out.size(), 3);
    QCOMPARE(out.at(0), QStringLiteral("office.ps: 共新增人员1名."));
    QVERIFY(out.at(1).startsWith(QStringLiteral("office.ps: 导入日志 ") + dir.file("log/")));
    QVERIFY(out.at(2).startsWith(QStringLiteral("bad.ps: 导入日志 ")));
    QVERIFY(QString::fromUtf8(cli.readAllStandardError())
                .contains(QStringLiteral("错误: 数据未能全部导入：\n文件[bad.ps]不是有效的数据包(ZIP)文件")));
    QCOMPARE(test::valuesOf(dir.db(), "1", "z_xm"), QStringList{"甲"});
    QCOMPARE(dir.scalar("select count(*) from grjbxx00").toInt(), 1);
}

// A merge killed at any moment leaves the main database whole: it passes
// SQLite's integrity check and every record is either as it was or as the
// package has it, never half of each.
void TestPackageCli::killedMergeLeavesWholeRecords()
{
    QTemporaryDir work;
    const QString source = work.filePath("office.db");
    const QString package = work.filePath("office.ps");
    QString error;
    QVERIFY2(createSampleDatabase(source, {50000, 99}, &error), qPrintable(error));
    QVERIFY2(writePackage(package, source, &error), qPrintable(error));
    test::TestAppDir dir(1000, 1);
    const QString before = work.filePath("before.db");
    QVERIFY(QFile::copy(dir.databaseFile(), before));
    const int initial = dir.scalar("select count(*) from grjbxx00").toInt();

    QProcess cli;
    cli.start(TestPackageCli::cli(), {"--dir", dir.path(), "import", "--all-records", "--update-status", package});
    QVERIFY(cli.waitForStarted());
    // Killed once the first batch is in.
    QTRY_VERIFY_WITH_TIMEOUT(
        dir.scalar("select count(*) from grjbxx00").toInt() > initial || cli.state() == QProcess::NotRunning, 60000);
    cli.kill();
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitStatus(), QProcess::CrashExit);

    QSqlDatabase db = dir.db();
    QCOMPARE(dir.scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
    const int merged = dir.scalar("select count(*) from grjbxx00").toInt() - initial;
    QVERIFY(merged > 0);
    QVERIFY(merged < 50000);

    dir.exec(QStringLiteral("attach '%1' as pkg").arg(source));
    dir.exec(QStringLiteral("attach '%1' as old").arg(before));
    QStringList same;
    for (const QString &c : schema::applicantColumns())
        same << QStringLiteral("x.%1 IS m.%1").arg(c);
    const QString whole = same.join(" AND ");
    const QString broken =
        QStringLiteral("select count(*) from main.grjbxx00 m where not exists "
                       "(select 1 from pkg.grjbxx00 x where x.z_zjhm = m.z_zjhm and %1) "
                       "and not exists (select 1 from old.grjbxx00 x where x.z_zjhm = m.z_zjhm and %1)")
            .arg(whole);
    QCOMPARE(dir.scalar(broken).toInt(), 0);
    // Nobody who was there is lost.
    QCOMPARE(dir.scalar("select count(*) from old.grjbxx00 o where not exists "
                        "(select 1 from main.grjbxx00 m where m.z_zjhm = o.z_zjhm)")
                 .toInt(),
             0);
}

// A database the merge cannot write (here: a file the user may only read)
// fails the package: exit code 1, and the reason in the message, in
// error.log and in the import log.
void TestPackageCli::importIntoReadOnlyDatabaseFailsAndSaysWhy()
{
    QTemporaryDir work;
    const QString package = work.filePath("office.ps");
    QVERIFY(QFile::copy(KVAM_SOURCE_DIR "/tests/data/packages/sqlite-new-records/package.ps", package));
    test::TestAppDir dir;
    const QString before = test::contentOf(dir.db());
    QFile::setPermissions(dir.databaseFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Root may write any file: the import then runs as nobody.
    QString program = cli();
    QStringList arguments{"--dir", dir.path(), "import", package};
    if (geteuid() == 0) {
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
                          | QFile::ExeOther;
        for (const QString &folder : {dir.path(), dir.file("log"), dir.file("temp"), work.path()})
            QVERIFY(QFile::setPermissions(folder, open));
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess run;
    run.start(program, arguments);
    QVERIFY(run.waitForFinished());
    const QString why = QStringLiteral("数据库文件是只读的");
    QCOMPARE(run.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(run.readAllStandardError()).contains(why), "the message says why");
    QVERIFY(readGbkLines(dir.file("error.log")).join('\n').contains(why));
    const QStringList logs = QDir(dir.file("log")).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    QVERIFY(readGbkLines(dir.file("log/" + logs.first())).join('\n').contains(why));
    QCOMPARE(test::contentOf(dir.db()), before);
}

// Names, package file names and the names of a package's columns may hold
// control characters: in logs and on the terminal they stand escaped, and a
// log line is one record.
void TestPackageCli::hostileNamesReachLogsAndTerminalEscaped()
{
    QTemporaryDir work;
    const QString package = work.filePath("a\x1b[31m\nb.ps");
    // Without the checks of our tables, as a package from elsewhere may be.
    QVERIFY(test::makePackage(package, {{"1", "甲\r\n共新增人员999名."}, {"2", QString::fromUtf8("乙\x1b]0;x\x07")}},
                              test::withoutKey()));
    test::TestAppDir dir;
    QProcess run;
    run.start(cli(), {"--dir", dir.path(), "import", package});
    QVERIFY(run.waitForFinished());
    const QByteArray out = run.readAllStandardOutput() + run.readAllStandardError();
    QVERIFY2(!steersTerminal(out), out.constData());
    QVERIFY(out.contains("a\\x1b[31m\\nb.ps"));

    const QStringList logs = QDir(dir.file("log")).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    QVERIFY2(!steersTerminal(logs.first().toUtf8()), qPrintable(logs.first()));
    QFile log(dir.file("log/" + logs.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    const QStringList lines = fromGbk(bytes).split("\r\n");
    QCOMPARE(bytes.count('\n'), lines.size() - 1);
    QVERIFY(!steersTerminal(QByteArray(bytes).replace("\r\n", "\n")));
    QVERIFY(lines.contains("1-甲\\r\\n共新增人员999名.：z_xm超过8个字符"));
    QVERIFY(lines.contains("2-乙\\x1b]0;x\\x07"));
    QCOMPARE(lines.count("共新增人员1名."), 1);
    QVERIFY(!lines.contains("共新增人员999名."));

    // The name was stored as it came; printed, it is escaped.
    dir.writeCondition({"(z_zjhm = \"2\")"});
    QProcess query;
    query.start(cli(), {"--dir", dir.path(), "query"});
    QVERIFY(query.waitForFinished());
    const QByteArray table = query.readAllStandardOutput();
    QVERIFY2(!steersTerminal(QByteArray(table).replace('\t', ' ')), table.constData());
    QVERIFY(table.contains("乙\\x1b]0;x\\x07"));
}

// A package is written under a hidden temporary name (and the archive
// library's own copy of it) beside the target: a killed export leaves them,
// the next export removes them.
void TestPackageCli::killedExportLeavesNoPartOfThePackage()
{
    QTemporaryDir work;
    test::TestAppDir dir(2000);
    // Photos that do not deflate, so that the packing takes a while.
    dir.exec("UPDATE grjbxx00 SET z_grzp = randomblob(16000)");
    const auto leftovers = [&] { return QDir(work.path()).entryList({".out.ps.part*"}, QDir::Files | QDir::Hidden); };

    QProcess killed;
    killed.start(cli(), {"--dir", dir.path(), "export", "--whole", work.filePath("out.ps")});
    QVERIFY(killed.waitForStarted());
    QDeadlineTimer deadline(60000);
    while (killed.state() == QProcess::Running && !deadline.hasExpired()
           && !leftovers().join(' ').contains(".out.ps.part."))
        QThread::usleep(500);
    killed.kill();
    QVERIFY(killed.waitForFinished());
    if (leftovers().isEmpty())
        QSKIP("the export ended before it could be killed");

    QProcess next;
    next.start(cli(), {"--dir", dir.path(), "export", "--whole", work.filePath("other.ps")});
    QVERIFY(next.waitForFinished(60000));
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(leftovers(), QStringList{});
    QVERIFY(!QFileInfo::exists(work.filePath("out.ps")));
    QCOMPARE(QDir(dir.file("temp")).entryList({"unfinished-*"}, QDir::Files), QStringList{});
}

void TestPackageCli::killedCliLeavesNoTemporaryFolder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("terminated") << int(SIGTERM);
    QTest::newRow("hung up") << int(SIGHUP);
    QTest::newRow("killed outright: the next run removes it") << int(SIGKILL);
}

// The workbook writer stages its parts in a temporary folder, personal data
// included.
void TestPackageCli::killedCliLeavesNoTemporaryFolder()
{
    QFETCH(int, signal);
    QTemporaryDir tmp;
    test::TestAppDir dir(3000);
    dir.writeCondition({" 1=1 "});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp.path());
    const auto staged = [&] {
        QDirIterator it(tmp.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        return found;
    };

    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(cli(), {"--dir", dir.path(), "list-xlsx", dir.file("list.xlsx")});
    QVERIFY(run.waitForStarted());
    QDeadlineTimer deadline(60000);
    while (run.state() == QProcess::Running && !deadline.hasExpired() && staged().size() < 3)
        QThread::usleep(500);
    const qint64 pid = run.processId();
    if (staged().size() < 3 || run.state() != QProcess::Running || pid <= 0)
        QSKIP("the workbook was written before it could be killed");
    ::kill(static_cast<pid_t>(pid), signal);
    QVERIFY(run.waitForFinished());
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);

    if (signal == SIGKILL) {
        QVERIFY(!staged().isEmpty());
        QProcess next;
        next.setProcessEnvironment(environment);
        next.start(cli(), {"--dir", dir.path(), "query"});
        QVERIFY(next.waitForFinished());
    }
    QCOMPARE(staged(), QStringList{});
}

QTEST_GUILESS_MAIN(TestPackageCli)
#include "tst_packagecli.moc"
