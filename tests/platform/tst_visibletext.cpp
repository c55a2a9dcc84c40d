/*
 * Tests the helpers that make text printable without it steering a line or a terminal. visibleText
 * escapes control, separator and direction characters as backslash sequences. visibleLines does
 * the same but keeps line feeds, and safeFileName turns each such character into "_". The
 * byte-wise appendVisibleUtf8, visibleUtf8Prefix, validUtf8 and isValidUtf8 work on raw, possibly
 * ill-formed UTF-8. Each of them is checked against the others on the same inputs.
 */
#include "platform/VisibleText.h"

#include <QTest>

using namespace kvam;

class TestVisibleText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escapesWhatSteersALineOrATerminal_data();
    void escapesWhatSteersALineOrATerminal();
    void illFormedUtf8_data();
    void illFormedUtf8();
    void oneByteInALongAsciiRun_data();
    void oneByteInALongAsciiRun();
};

void TestVisibleText::escapesWhatSteersALineOrATerminal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("lines"); // visibleLines
    QTest::addColumn<QString>("fileName");

    // A tab and Chinese pass through all three unchanged.
    QTest::newRow("plain") << "张三 a\tb"
                           << "张三 a\tb"
                           << "张三 a\tb"
                           << "张三 a\tb";
    // visibleLines escapes the CR but keeps the LF; the file name gets one "_" for each of them.
    QTest::newRow("forged line") << "甲\r\n共新增人员999名."
                                 << "甲\\r\\n共新增人员999名."
                                 << "甲\\r\n共新增人员999名."
                                 << "甲__共新增人员999名.";
    // ESC and BEL become \x1b and \x07, while the printable rest of each sequence stays.
    QTest::newRow("colour and title") << "a\x1b[31mb\x1b]0;x\x07"
                                      << "a\\x1b[31mb\\x1b]0;x\\x07"
                                      << "a\\x1b[31mb\\x1b]0;x\\x07"
                                      << "a_[31mb_]0;x_";
    // The two-byte UTF-8 character shows as \x9b, its code point, not its bytes.
    QTest::newRow("C1 and delete") << QString::fromUtf8("a\xc2\x9b"
                                                        "1m\x7f")
                                   << "a\\x9b1m\\x7f"
                                   << "a\\x9b1m\\x7f"
                                   << "a_1m_";
    QTest::newRow("separators and direction")
        << QString::fromUtf8("a\u2028b\u202ec\u2067") << "a\\u2028b\\u202ec\\u2067"
        << "a\\u2028b\\u202ec\\u2067"
        << "a_b_c_";
}

void TestVisibleText::escapesWhatSteersALineOrATerminal()
{
    QFETCH(QString, text);
    QFETCH(QString, visible);
    QFETCH(QString, lines);
    QFETCH(QString, fileName);
    QCOMPARE(visibleText(text), visible);
    QCOMPARE(visibleLines(text), lines);
    QCOMPARE(safeFileName(text), fileName);
    // Escaping twice changes nothing more.
    QCOMPARE(visibleText(visible), visible);
    // The byte-wise escaper of streamed output says the same, the tab aside.
    QByteArray streamed;
    // false leaves the tab as it is, like visibleText; the data below shows that true turns it
    // into \t.
    appendVisibleUtf8(streamed, text.toUtf8(), false);
    QCOMPARE(QString::fromUtf8(streamed), visible);
}

void TestVisibleText::illFormedUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("repaired");

    QTest::newRow("ASCII and Chinese") << QByteArray("a\xe7\x94\xb2") << true << "a甲";
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << true << QString::fromUtf8("\xf0\x9f\x98\x80");
    // Each stray byte gives one U+FFFD.
    QTest::newRow("stray bytes") << QByteArray("\xff\xfe bad") << false << "\uFFFD\uFFFD bad";
    // Here and in the rows below, each byte of a cut, overlong, surrogate or out-of-range sequence
    // gives its own U+FFFD: 2, 2, 3 and 4 of them.
    QTest::newRow("cut at the end") << QByteArray("\xe7\x94") << false << "\uFFFD\uFFFD";
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false << "\uFFFD\uFFFD";
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << "\uFFFD\uFFFD\uFFFD";
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false << "\uFFFD\uFFFD\uFFFD\uFFFD";
}

void TestVisibleText::illFormedUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, repaired);
    QCOMPARE(isValidUtf8(bytes), valid);
    QCOMPARE(QString::fromUtf8(validUtf8(bytes)), repaired);
    // The repaired bytes are themselves valid.
    QVERIFY(isValidUtf8(validUtf8(bytes)));
    QByteArray streamed;
    // With true, the streamed output repairs ill-formed input the same way validUtf8 does.
    appendVisibleUtf8(streamed, bytes, true);
    QCOMPARE(QString::fromUtf8(streamed), repaired);
}

// Plain ASCII is passed over eight bytes at a time: a byte that needs care
// is found at every place of a run, in either half of a word.
void TestVisibleText::oneByteInALongAsciiRun_data()
{
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<QByteArray>("escaped");
    QTest::addColumn<bool>("valid");
    QTest::newRow("line feed") << QByteArray("\n") << QByteArray("\\n") << true;
    QTest::newRow("tab") << QByteArray("\t") << QByteArray("\\t") << true;
    QTest::newRow("unit separator") << QByteArray("\x1f") << QByteArray("\\x1f") << true;
    QTest::newRow("delete") << QByteArray("\x7f") << QByteArray("\\x7f") << true;
    // A stray byte becomes U+FFFD's three UTF-8 bytes.
    QTest::newRow("stray byte") << QByteArray("\xff") << QByteArray("\xef\xbf\xbd") << false;
    QTest::newRow("Chinese") << QByteArray("\xe7\x94\xb2") << QByteArray("\xe7\x94\xb2") << true;
}

void TestVisibleText::oneByteInALongAsciiRun()
{
    QFETCH(QByteArray, byte);
    QFETCH(QByteArray, escaped);
    QFETCH(bool, valid);
    // The byte is placed after 0 to 20 spaces, 21 positions, so it lands in every place of an
    // eight-byte word, with ASCII following it.
    const QByteArray before(20, ' '), after("~0123456789~");
    for (int at = 0; at <= before.size(); ++at) {
        const QByteArray text = before.left(at) + byte + after;
        QByteArray streamed;
        appendVisibleUtf8(streamed, text, true);
        QCOMPARE(streamed, before.left(at) + escaped + after);
        // The prefix that needs no change is the whole text when the byte passes unchanged
        // (Chinese), otherwise the part before the byte: at 5, "\n" gives 5.
        QCOMPARE(visibleUtf8Prefix(text, true), escaped == byte ? text.size() : at);
        QCOMPARE(isValidUtf8(text), valid);
    }
}

QTEST_GUILESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
