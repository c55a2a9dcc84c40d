/*
 * Table-driven tests of how an identity number is stored and of the fault found in an
 * identity-card number.
 */
#include "data/IdNumber.h"

#include <QTest>

using namespace kvam;

class TestIdNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalized_data();
    void normalized();
    void identityCardFault_data();
    void identityCardFault();
};

void TestIdNumber::normalized_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("stored");
    // With type 1, outer blanks are trimmed and a final x becomes X. With type 3, and for an x
    // inside the number, the text is kept as given, inner blanks included.
    QTest::newRow("blanks around") << " 53010219871002441X " << 1 << "53010219871002441X";
    QTest::newRow("lower-case check letter") << "53260119670930010x" << 1 << "53260119670930010X";
    QTest::newRow("x kept on another document") << "AB260119670930010x" << 3 << "AB260119670930010x";
    QTest::newRow("x inside is no check letter") << "5326011967x" << 1 << "5326011967x";
    QTest::newRow("inner blank kept") << "5326 0119" << 1 << "5326 0119";
}

void TestIdNumber::normalized()
{
    QFETCH(QString, number);
    QFETCH(int, type);
    QFETCH(QString, stored);
    QCOMPARE(normalizedIdNumber(number, type), stored);
}

void TestIdNumber::identityCardFault_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("fault");
    // An unknown area still counts as valid, so the area digits are not checked.
    QTest::newRow("valid") << "11010519491231002X" << int(IdCardFault::None);
    QTest::newRow("valid, unknown area") << "999999198001010003" << int(IdCardFault::None);
    QTest::newRow("wrong check") << "110105194912310021" << int(IdCardFault::CheckCharacter);
    // A letter inside, a fullwidth digit or a short number is reported as a check-character fault,
    // not as a separate kind.
    QTest::newRow("letter inside") << "11010519491231A02X" << int(IdCardFault::CheckCharacter);
    QTest::newRow("fullwidth digit") << QStringLiteral("１10105194912310021") << int(IdCardFault::CheckCharacter);
    QTest::newRow("short") << "1101051949123100" << int(IdCardFault::CheckCharacter);
    // An impossible day and a future year are reported as birth-date faults.
    QTest::newRow("30 February") << "110105194902300012" << int(IdCardFault::BirthDate);
    QTest::newRow("in the future") << "110105299901010014" << int(IdCardFault::BirthDate);
}

void TestIdNumber::identityCardFault()
{
    QFETCH(QString, number);
    QFETCH(int, fault);
    QCOMPARE(int(kvam::identityCardFault(number)), fault);
}

QTEST_APPLESS_MAIN(TestIdNumber)
#include "tst_idnumber.moc"
