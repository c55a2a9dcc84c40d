/*
 * Checks deriveSupervisingUnits on 16-digit unit codes, table-driven. Each row gives a code and
 * the four levels it should file, yijzgbm through sijzgbm. A level is the code's leading 4, 8 or
 * 12 digits padded with zeros, or the whole code for the fourth level. A code whose first 0000 is
 * not at position 5, 9 or 13 is filed as level 4.
 */
#include "data/UnitCodes.h"

#include <QTest>

using namespace kvam;

class TestUnitCodes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derivesByTheFirstFourZeros_data();
    void derivesByTheFirstFourZeros();
};

void TestUnitCodes::derivesByTheFirstFourZeros_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("units");
    // 1101000000000000 has its first 0000 at position 5, so only the first level is filled and the
    // lower three stay empty.
    QTest::newRow("level 1") << "1101000000000000" << QStringList{"1101000000000000", "", "", ""};
    QTest::newRow("level 2") << "1101100100000000" << QStringList{"1101000000000000", "1101100100000000", "", ""};
    QTest::newRow("level 3") << "1101100120010000"
                             << QStringList{"1101000000000000", "1101100100000000", "1101100120010000", ""};
    // With no 0000 at all, each level is a prefix padded to 16 digits: 1101, 11011001 and
    // 110110012001, each followed by zeros.
    QTest::newRow("level 4, no 0000 at all")
        << "1101100120013001"
        << QStringList{"1101000000000000", "1101100100000000", "1101100120010000", "1101100120013001"};
    // Two significant digits: the first 0000 starts at position 3, so the code
    // is filed as level 4 and every level holds the code itself.
    QTest::newRow("first 0000 at position 3")
        << "1100000000000000"
        << QStringList{"1100000000000000", "1100000000000000", "1100000000000000", "1100000000000000"};
    QTest::newRow("old code, first 0000 at position 2")
        << "1000000000000000"
        << QStringList{"1000000000000000", "1000000000000000", "1000000000000000", "1000000000000000"};
}

void TestUnitCodes::derivesByTheFirstFourZeros()
{
    QFETCH(QString, code);
    QFETCH(QStringList, units);
    const SupervisingUnits s = deriveSupervisingUnits(code);
    // The list follows the level order, first to fourth, so a mismatch shows which level went
    // wrong.
    QCOMPARE(QStringList({s.yijzgbm, s.erjzgbm, s.sanjzgbm, s.sijzgbm}), units);
}

QTEST_GUILESS_MAIN(TestUnitCodes)
#include "tst_unitcodes.moc"
