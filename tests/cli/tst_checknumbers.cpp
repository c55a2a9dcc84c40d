/*
 * Runs kvam-cli check-numbers on an application directory holding eight applicants and checks its
 * tab-separated report. Numbers that become equal once blanks are trimmed and a trailing x is
 * upper-cased are listed together, ordered by the normalised number, with the original number,
 * name and z_zjlx. The two E1234567 numbers carry a different z_zjlx and are not grouped, and the
 * number with no partner is absent. The applicant count is compared before and after the run.
 */
#include "reports/ReportFixture.h"

#include <QProcess>
#include <QTest>

using namespace kvam;

class TestCheckNumbers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsNumbersThatCollideOnceNormalised();
};

void TestCheckNumbers::listsNumbersThatCollideOnceNormalised()
{
    test::TestAppDir dir;
    const std::tuple<const char *, const char *, int> people[] = {
        {"53260119670930010x", "甲", 1},
        {"53260119670930010X", "乙", 1},
        {" 53010219871002441X", "丙", 1},
        {"53010219871002441X", "丁", 1},
        {"53010219871002441x ", "戊", 1},
        // Another document's letter is no check letter.
        {"E1234567x", "己", 4},
        {"E1234567X", "庚", 4},
        {"110101198001010053", "辛", 1},
    };
    for (const auto &[zjhm, xm, zjlx] : people)
        QVERIFY(test::addApplicant(dir, zjhm, xm, {{"z_zjlx", zjlx}}));
    const int before = dir.scalar(QStringLiteral("select count(*) from grjbxx00")).toInt();

    QProcess p;
    p.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"),
            {QStringLiteral("--dir"), dir.path(), QStringLiteral("check-numbers")});
    // Waits up to 60 seconds for the process to finish.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'),
        (QStringList{"normalized\tz_zjhm\tz_xm\tz_zjlx", "53010219871002441X\t 53010219871002441X\t丙\t1",
                     "53010219871002441X\t53010219871002441X\t丁\t1", "53010219871002441X\t53010219871002441x \t戊\t1",
                     "53260119670930010X\t53260119670930010X\t乙\t1", "53260119670930010X\t53260119670930010x\t甲\t1",
                     ""}));
    // Standard error reports the number of groups, two here.
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("2组人员")));
    // Nothing is merged.
    QCOMPARE(dir.scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), before);
}

QTEST_GUILESS_MAIN(TestCheckNumbers)
#include "tst_checknumbers.moc"
