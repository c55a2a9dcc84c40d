/*
 * Tests three value checks used on data read from Jet files. These checks cover damage the file
 * structure cannot reveal. isReadableJpeg must accept a whole JPEG and reject truncated,
 * internally corrupted, oversized or non-JPEG bytes. firstCharacterOutsideGbk must return the
 * first code point GBK cannot encode, or 0. isProgramDateText must accept only real dates written
 * with four-digit years.
 */
#include "jet/JetValueChecks.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace kvam;

// What a value read from a Jet file must look like: the checks that find the
// damage Jet's structure cannot show.
class TestJetValueChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void photos_data();
    void photos();
    void text_data();
    void text();
    void dates_data();
    void dates();
};

void TestJetValueChecks::photos_data()
{
    QTest::addColumn<QByteArray>("photo");
    QTest::addColumn<bool>("readable");

    QImage image(40, 30, QImage::Format_RGB32);
    // A gradient gives the JPEG real coded data, so a cut or an inserted marker falls inside
    // picture data.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(image.save(&buffer, "JPG", 90));

    QTest::newRow("whole") << jpeg << true;
    // Two thirds of the bytes: the end of the coded data and the end-of-image marker are lost.
    QTest::newRow("cut short") << jpeg.left(jpeg.size() * 2 / 3) << false;
    // A marker where the coded picture goes on.
    QByteArray broken = jpeg;
    // Two bytes 30 from the end are overwritten with a marker pair in the middle of the coded
    // data.
    broken[jpeg.size() - 30] = char(0xFF);
    broken[jpeg.size() - 29] = char(0x3A);
    QTest::newRow("bytes changed inside") << broken << false;
    // The frame header claims 60000 x 60000 pixels.
    QByteArray huge = jpeg;
    // Finds the baseline frame header. After its marker come a two-byte length and a one-byte
    // precision, then the big-endian height and width.
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    QVERIFY(frame > 0);
    // 0xEA60 is 60000, written as both height and width, so only the dimensions grow and the rest
    // of the file stays valid.
    huge[frame + 5] = char(0xEA);
    huge[frame + 6] = char(0x60);
    huge[frame + 7] = char(0xEA);
    huge[frame + 8] = char(0x60);
    QTest::newRow("sixty thousand pixels square") << huge << false;
    QTest::newRow("not a JPEG") << QByteArray("GIF89a and more") << false;
}

void TestJetValueChecks::photos()
{
    QFETCH(QByteArray, photo);
    QFETCH(bool, readable);
    QCOMPARE(isReadableJpeg(photo), readable);
}

void TestJetValueChecks::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("outside");
    QTest::newRow("ASCII") << "A\"B,C;D'E\\F|123" << 0u;
    QTest::newRow("a name with a middle dot") << "阿依古丽·买买提" << 0u;
    // 0xD55C is the code point of 한, the first character here that GBK lacks.
    QTest::newRow("Hangul") << "孙한刚" << 0xD55Cu;
    // The check after a refusal must not carry the refusal over.
    QTest::newRow("again after Hangul") << "孙志刚" << 0u;
    QTest::newRow("a rare ideograph") << "李㬌" << 0x3B0Cu;
    QTest::newRow("Thai") << "ทดสอบ" << 0x0E17u;
}

void TestJetValueChecks::text()
{
    QFETCH(QString, text);
    QFETCH(uint, outside);
    // The check takes UTF-8 bytes, and its result is compared as a code point.
    QCOMPARE(uint(firstCharacterOutsideGbk(text.toUtf8())), outside);
}

void TestJetValueChecks::dates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("date");
    QTest::newRow("a day") << QByteArray("1997-03-27") << true;
    QTest::newRow("leap day") << QByteArray("2000-02-29") << true;
    // Day 00 has the right shape but names no real day.
    QTest::newRow("no such day") << QByteArray("1900-01-00") << false;
    // A two-digit year is refused even though it names a real day.
    QTest::newRow("two-digit year") << QByteArray("97-03-27") << false;
}

void TestJetValueChecks::dates()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, date);
    QCOMPARE(isProgramDateText(text), date);
}

QTEST_MAIN(TestJetValueChecks)
#include "tst_jetvaluechecks.moc"
