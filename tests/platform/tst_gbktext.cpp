/*
 * Checks the GBK text helpers. Lines are written as GBK with CRLF after each, and read back with
 * any line end. Lengths are counted in GBK bytes, and text is appended to files. Long texts are
 * converted in windows of bytes: characters GBK lacks become '?', and a double-byte character cut
 * at the end becomes U+FFFD. readAll returns a file's raw bytes so the GBK encoding itself is
 * compared.
 */
#include "platform/GbkText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kvam;

class TestGbkText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesGbkWithCrLf();
    void readsEveryLineEnd();
    void countsGbkBytes();
    void appendsAndCreates();
    void longTextsConvertWhole_data();
    void longTextsConvertWhole();
};

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which then fails the comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestGbkText::writesGbkWithCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    // The last line also gets its CRLF.
    QVERIFY(writeGbkLines(path, {QStringLiteral("(z_xm LIKE \"%张%\")"), QStringLiteral("1=0")}));
    // 张 is D5 C5 in GBK.
    QCOMPARE(readAll(path), QByteArray("(z_xm LIKE \"%\xD5\xC5%\")\r\n1=0\r\n"));
    bool ok = false;
    // Reading back gives the same lines and sets ok to true.
    QCOMPARE(readGbkLines(path, &ok), QStringList({QStringLiteral("(z_xm LIKE \"%张%\")"), QStringLiteral("1=0")}));
    QVERIFY(ok);
}

void TestGbkText::readsEveryLineEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // CRLF, LF and a bare CR each end a line, and a last line without an end still counts.
    f.write("a\r\nb\nc\rd");
    f.close();
    QCOMPARE(readGbkLines(path), QStringList({"a", "b", "c", "d"}));
    bool ok = true;
    // A missing file gives an empty list and sets ok to false.
    QVERIFY(readGbkLines(dir.filePath(QStringLiteral("missing")), &ok).isEmpty());
    QVERIFY(!ok);
}

void TestGbkText::countsGbkBytes()
{
    QCOMPARE(gbkLength(QString()), 0);
    // ASCII counts one byte per character and Chinese two, so "z_xm姓名" is 4 + 4 = 8.
    QCOMPARE(gbkLength(QStringLiteral("ab")), 2);
    QCOMPARE(gbkLength(QStringLiteral("姓名")), 4);
    QCOMPARE(gbkLength(QStringLiteral("z_xm姓名")), 8);
    QCOMPARE(fromGbk(toGbk(QStringLiteral("审核未通过"))), QStringLiteral("审核未通过"));
}

void TestGbkText::appendsAndCreates()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.log"));
    // The first append creates the file.
    QVERIFY(appendGbkText(path, QStringLiteral("一\r\n")));
    QVERIFY(appendGbkText(path, QStringLiteral("二\r\n")));
    QCOMPARE(readAll(path), toGbk(QStringLiteral("一\r\n二\r\n")));
    // A missing parent directory is not created; the append returns false.
    QVERIFY(!appendGbkText(dir.filePath(QStringLiteral("no/such/dir/x.log")), QStringLiteral("x")));
}

void TestGbkText::longTextsConvertWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("gbk");

    // Conversion goes a window of bytes at a time: characters that straddle
    // a window's end, and characters GBK lacks, whole texts of them.
    QTest::newRow("Chinese across windows") << "a" + QString(300, u'张') << "a" + QByteArray("\xD5\xC5").repeated(300);
    QTest::newRow("no character GBK has")
        << QString::fromUtf8("\xf0\x9f\x98\x80").repeated(100000) << QByteArray(100000, '?');
    QTest::newRow("letters GBK lacks") << QString(1000, QChar(0x0E01)) << QByteArray(1000, '?');
    // Alternates both kinds, giving "?" followed by D5 C5, repeated 1000 times.
    QTest::newRow("mixed") << QString::fromUtf8("\xf0\x9f\x98\x80张").repeated(1000)
                           << QByteArray("?\xD5\xC5").repeated(1000);
}

void TestGbkText::longTextsConvertWhole()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, gbk);
    QCOMPARE(toGbk(text), gbk);
    // Decoding gives back the text with every character GBK lacks replaced by '?'.
    QCOMPARE(fromGbk(gbk), QString(text)
                               .replace(QString::fromUtf8("\xf0\x9f\x98\x80"), QStringLiteral("?"))
                               .replace(QChar(0x0E01), QLatin1Char('?')));
    // A double-byte character cut at the end of the bytes.
    QCOMPARE(fromGbk(gbk + "\xD5"), fromGbk(gbk) + QChar(0xFFFD));
}

QTEST_GUILESS_MAIN(TestGbkText)
#include "tst_gbktext.moc"
