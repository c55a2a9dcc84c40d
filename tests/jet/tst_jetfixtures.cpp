#include "JetFixture.h"

#include <QTemporaryDir>

using namespace kvam;

// The Jet fixtures are the real files, byte for byte: each matches its
// checksum, and the databases inside the two office packages match theirs.
class TestJetFixtures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksums_data();
    void checksums();
};

void TestJetFixtures::checksums_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QByteArray>("sum");
    QFile sums(test::jetData("SHA256SUMS"));
    QVERIFY(sums.open(QIODevice::ReadOnly));
    while (!sums.atEnd()) {
        const QList<QByteArray> parts = sums.readLine().trimmed().split(' ');
        QCOMPARE(parts.size(), 3);
        const QString file = QString::fromUtf8(parts.at(2));
        // The office databases travel only inside their packages.
        const QString package = file.endsWith(QLatin1String(".mdb")) ? QString(file).replace(".mdb", ".ps") : QString();
        QTest::newRow(qPrintable(file)) << file << package << parts.at(0);
    }
}

void TestJetFixtures::checksums()
{
    QFETCH(QString, file);
    QFETCH(QString, package);
    QFETCH(QByteArray, sum);
    QTemporaryDir dir;
    const QString path = package.isEmpty() ? test::jetData(file) : dir.filePath(file);
    if (!package.isEmpty())
        QVERIFY(test::unpackDatabase(package, path));
    QCOMPARE(test::sha256(test::readAll(path)), sum);
}

QTEST_GUILESS_MAIN(TestJetFixtures)
#include "tst_jetfixtures.moc"
