/*
 * Runs the kvam-cli program against throwaway application directories and checks what its query
 * command prints. It also checks the selection options that query, export, list-xlsx and roster
 * share. Each test seeds a TestAppDir and writes querycon.sql through writeCondition. It then
 * starts the program with --dir pointing at that directory and inspects the exit code, standard
 * output and standard error. The query output is tab-separated: a header line of column names (or
 * display captions with --captions), then one line per record.
 */
#include "platform/VisibleText.h"
#include "support/TestAppDir.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace kvam;

class TestCliQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsTheRecordQueryAsTsv();
    void selectionOptions_data();
    void selectionOptions();
    void valuesNeverSteerTheTerminal();

private:
    static QProcess *run(const test::TestAppDir &dir, const QStringList &args);
};

QProcess *TestCliQuery::run(const test::TestAppDir &dir, const QStringList &args)
{
    // The caller owns the returned process, and every caller wraps it in std::unique_ptr. The wait
    // result is not checked, so a hung run surfaces as a failed exit-code comparison.
    auto *p = new QProcess;
    p->start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"),
             QStringList{QStringLiteral("--dir"), dir.path(), QStringLiteral("query")} + args);
    p->waitForFinished(60000);
    return p;
}

void TestCliQuery::printsTheRecordQueryAsTsv()
{
    test::TestAppDir dir(4);
    // Row 2 gets a tab, a CR LF pair and a null, so the test can see how the output escapes
    // separators and prints nulls.
    dir.exec(QStringLiteral("update grjbxx00 set z_bz = 'a' || char(9) || 'b' || char(13, 10) || 'c', z_dh3 = null "
                            "where rowid = 2"));
    const QString zjhm = dir.scalar(QStringLiteral("select z_zjhm from grjbxx00 where rowid = 2")).toString();
    // The condition picks exactly that row by its z_zjhm.
    dir.writeCondition({QStringLiteral("(z_zjhm = \"") + zjhm + QStringLiteral("\")")});
    std::unique_ptr<QProcess> p(run(dir, {}));
    QCOMPARE(p->exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3); // header, one row, the final line end
    const QStringList header = lines.at(0).split(QLatin1Char('\t'));
    // Header and row each have 45 fields. Positions are looked up through the header rather than
    // fixed, except z_xm at index 1.
    QCOMPARE(header.size(), 45);
    QCOMPARE(header.at(1), QStringLiteral("z_xm"));
    const QStringList row = lines.at(1).split(QLatin1Char('\t'));
    QCOMPARE(row.size(), 45);
    QCOMPARE(row.at(header.indexOf(QStringLiteral("z_zjhm"))), zjhm);
    // Tab, CR and LF inside a value come out as the two-character escapes \t, \r and \n, so one
    // record stays on one line.
    QCOMPARE(row.at(header.indexOf(QStringLiteral("z_bz"))), QStringLiteral("a\\tb\\r\\nc"));
    // A null prints as an empty field.
    QCOMPARE(row.at(header.indexOf(QStringLiteral("z_dh3"))), QString());
    QCOMPARE(row.at(header.indexOf(QStringLiteral("z_zjlx"))), QStringLiteral("身份证"));

    std::unique_ptr<QProcess> captioned(run(dir, {QStringLiteral("--captions")}));
    // section(0, 0) keeps only the first line, the caption row.
    const QStringList titles =
        QString::fromUtf8(captioned->readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'));
    QCOMPARE(titles.at(0), QStringLiteral("标志"));
    QCOMPARE(titles.at(1), QStringLiteral("姓名"));
    QCOMPARE(titles.at(44), QStringLiteral("暂扣状态"));
}

void TestCliQuery::selectionOptions_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("query") << QStringList{"query"};
    QTest::newRow("export") << QStringList{"export", "out.ps"};
    QTest::newRow("list-xlsx") << QStringList{"list-xlsx", "out.xlsx"};
    QTest::newRow("roster") << QStringList{"roster", "out.docx"};
}

void TestCliQuery::selectionOptions()
{
    QFETCH(QStringList, command);
    test::TestAppDir dir(3);
    // Commands that write a file get its path moved into the test directory.
    if (command.size() > 1)
        command.last() = dir.file(command.last());
    // Options go between the command name and its file argument, e.g. kvam-cli --dir D export
    // --all D/out.ps.
    auto run = [&](const QStringList &options) {
        auto *p = new QProcess;
        p->start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"),
                 QStringList{QStringLiteral("--dir"), dir.path(), command.first()} + options + command.mid(1));
        p->waitForFinished(60000);
        return std::unique_ptr<QProcess>(p);
    };
    // A fresh directory holds no condition: the message says how to choose one.
    std::unique_ptr<QProcess> none(run({}));
    // Exit code 1 stands for a refused selection; the code 2 below stands for conflicting options.
    QCOMPARE(none->exitCode(), 1);
    const QString why = QString::fromUtf8(none->readAllStandardError());
    QVERIFY2(why.startsWith(QStringLiteral("错误: 尚未选定查询条件")) && why.contains(QStringLiteral("--all"))
                 && !why.contains(QStringLiteral("重新启动")),
             qPrintable(why));

    std::unique_ptr<QProcess> all(run({QStringLiteral("--all")}));
    QCOMPARE(all->exitCode(), 0);
    if (command.size() > 1)
        QVERIFY(QFile::exists(command.last()));
    else
        QCOMPARE(QString::fromUtf8(all->readAllStandardOutput()).count(QLatin1Char('\n')), 4);

    std::unique_ptr<QProcess> both(
        run({QStringLiteral("--all"), QStringLiteral("--condition-file"), dir.file(QStringLiteral("c.sql"))}));
    QCOMPARE(both->exitCode(), 2);

    // This condition parses but names no existing column, so the database refuses it, again with
    // exit code 1.
    dir.writeCondition({QStringLiteral("(no_such_column = 1)")});
    std::unique_ptr<QProcess> refused(run({}));
    QCOMPARE(refused->exitCode(), 1);
    QVERIFY(QString::fromUtf8(refused->readAllStandardError())
                .contains(QStringLiteral("querycon.sql中的条件无效（数据库不能执行此条件）")));
}

// Whatever bytes a value holds, the TSV is well-formed UTF-8 and holds no
// control character but its tabs and line ends.
void TestCliQuery::valuesNeverSteerTheTerminal()
{
    test::TestAppDir dir(2);
    // The name gets bytes that are not valid UTF-8. z_bz gets an escape sequence, a line separator
    // and DEL.
    dir.exec(QStringLiteral("update grjbxx00 set z_xm = cast(x'fffe20626164' as text), "
                            "z_bz = 'x' || char(27) || '[2J' || char(8232) || char(127) where rowid = 1"));
    dir.writeCondition({QStringLiteral("(z_bz like \"x%\")")});
    std::unique_ptr<QProcess> p(run(dir, {}));
    QCOMPARE(p->exitCode(), 0);
    const QByteArray out = p->readAllStandardOutput();
    QVERIFY(isValidUtf8(out));
    // The c >= 0 test leaves out bytes of multibyte UTF-8 sequences where char is signed. Every
    // other byte must be a tab, a newline or printable.
    QVERIFY(std::none_of(out.begin(), out.end(),
                         [](char c) { return (c >= 0 && c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }));
    const QStringList row = QString::fromUtf8(out).section(QLatin1Char('\n'), 1, 1).split(QLatin1Char('\t'));
    // Undecodable bytes come out as U+FFFD replacement characters, as the expected text shows.
    QCOMPARE(row.at(1), QStringLiteral("\uFFFD\uFFFD bad"));
    // The z_bz index is not looked up, so any field may match. The control characters appear as
    // backslash escapes, not raw bytes.
    QVERIFY(row.contains(QStringLiteral("x\\x1b[2J\\u2028\\x7f")));
}

QTEST_GUILESS_MAIN(TestCliQuery)
#include "tst_cliquery.moc"
