#include "data/CurrentSelection.h"
#include "platform/SqlDialect.h"
#include "support/FixtureCases.h"
#include "support/TestAppDir.h"

#include <QTest>

using namespace kvam;

// The condition file reader against the committed GBK files of
// tests/data/conditions: the where clause the database is given, or the
// refusal the clerk reads.
class TestConditionFixtures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_dir = std::make_unique<test::TestAppDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanupTestCase() { m_dir.reset(); }
    void readsAsRecorded_data() { test::addFixtureRows(QStringLiteral("conditions")); }
    void readsAsRecorded();

private:
    std::unique_ptr<test::TestAppDir> m_dir;
};

void TestConditionFixtures::readsAsRecorded()
{
    QFETCH(QString, folder);
    CurrentSelection selection = CurrentSelection::fromFile(folder + QStringLiteral("/querycon.sql"));
    selection.verify(m_dir->db());

    // A missing expected file stands for nothing: a refused condition gives
    // no where clause, an accepted one no refusal.
    QByteArray where, refusal;
    if (selection.isValid())
        where = (jetToSqlite(selection.expressionLines().join(QLatin1Char('\n'))) + QLatin1Char('\n')).toUtf8();
    else
        refusal = (selection.message() + QLatin1Char('\n')).toUtf8();
    const QString whereDifference = test::fixtureDifference(folder, QStringLiteral("expected-where.sql"), where);
    const QString refusalDifference = test::fixtureDifference(folder, QStringLiteral("expected-refusal.txt"), refusal);
    QVERIFY2(whereDifference.isEmpty(), qPrintable(whereDifference));
    QVERIFY2(refusalDifference.isEmpty(), qPrintable(refusalDifference));
}

QTEST_GUILESS_MAIN(TestConditionFixtures)
#include "tst_conditionfixtures.moc"
