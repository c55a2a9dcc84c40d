/*
 * Checks that ServerConfig turns a small name=value connection file with the four settings host,
 * port, dbname and user into the user@host:port/dbname text given by describe(), and that it
 * refuses any other text with a message naming the file and, where one applies, the line. Two
 * data-driven pairs feed parse() directly. refusesAMissingOrOversizedFile goes through fileIn(),
 * existsIn() and read() on a temporary directory, covering a missing file, an oversized one, one
 * that is not UTF-8 and finally a valid one.
 */
#include "server/ServerConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kvam;

class TestServerConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheFourSettings_data();
    void readsTheFourSettings();
    void refusesWhatIsWrong_data();
    void refusesWhatIsWrong();
    void refusesAMissingOrOversizedFile();
};

void TestServerConfig::readsTheFourSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("described");
    // A port that is given is carried into the description.
    QTest::newRow("plain") << "host=db.office\nport=5433\ndbname=kvam\nuser=clerk1\n"
                           << "clerk1@db.office:5433/kvam";
    // A leading BOM, a whole-line comment, a blank line, CRLF endings, spaces around name and
    // value, a comment after a value and an upper-case name are all accepted. With no port line
    // the description shows 5432.
    QTest::newRow("comments, blanks, CRLF, BOM, spaces")
        << QStringLiteral("\ufeff# 评审办公室的服务器\r\n\r\n  host = /run/postgresql  # socket\r\n"
                          "DBNAME=职称\r\nuser=clerk1\r\n")
        << QStringLiteral("clerk1@/run/postgresql:5432/职称");
    // "database" is accepted in place of dbname, and the last line needs no newline.
    QTest::newRow("database stands for dbname") << "host=h\ndatabase=d\nuser=u"
                                                << "u@h:5432/d";
}

void TestServerConfig::readsTheFourSettings()
{
    QFETCH(QString, text);
    QFETCH(QString, described);
    QString error;
    // The file name is used only in messages, as the refusal rows below expect it there.
    const std::optional<ServerConfig> config = ServerConfig::parse(text, QStringLiteral("server.conf"), &error);
    QVERIFY2(config, qPrintable(error));
    QCOMPARE(config->describe(), described);
}

void TestServerConfig::refusesWhatIsWrong_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // rest supplies dbname and user, so each row fails only for its own line.
    const QString rest = QStringLiteral("dbname=d\nuser=u\n");
    QTest::newRow("a password") << "host=h\npassword=secret\n" + rest
                                << QStringLiteral("服务器连接文件server.conf第2行保存了密码。密码不能写在连接文件中");
    QTest::newRow("a password file") << "passfile=/tmp/p\nhost=h\n" + rest << QStringLiteral("第1行保存了密码");
    QTest::newRow("no equals sign") << "host h\n" + rest
                                    << QStringLiteral("服务器连接文件server.conf第1行不是“名称=值”的格式：host h");
    QTest::newRow("unknown key") << "host=h\nsslmode=disable\n" + rest
                                 << QStringLiteral("第2行的设置项“sslmode”无法识别，只能是host、port、dbname、user");
    QTest::newRow("twice") << "host=h\nhost=g\n" + rest << QStringLiteral("第2行再次设置了“host”");
    QTest::newRow("empty value") << "host=\n" + rest << QStringLiteral("第1行的“host”没有值");
    // The port must be an integer from 1 to 65535. Rows test 0 and 65536, one past each end, and
    // "54x", which is not a number.
    QTest::newRow("port zero") << "host=h\nport=0\n" + rest
                               << QStringLiteral("第2行的端口号“0”无效，应为1到65535之间的整数");
    QTest::newRow("port too big") << "host=h\nport=65536\n" + rest << QStringLiteral("端口号“65536”无效");
    QTest::newRow("port not a number") << "host=h\nport=54x\n" + rest << QStringLiteral("端口号“54x”无效");
    QTest::newRow("control character") << QStringLiteral("host=h\ndbname=d\u0001\nuser=u\n")
                                       << QStringLiteral("第2行的“dbname”含有控制字符");
    // A missing setting is reported with the file name and no line. The empty file fails on host,
    // so host is checked before dbname and user.
    QTest::newRow("no host") << rest << QStringLiteral("服务器连接文件server.conf没有设置“host”");
    QTest::newRow("no database") << "host=h\nuser=u\n" << QStringLiteral("没有设置“dbname”");
    QTest::newRow("no user") << "host=h\ndbname=d\n" << QStringLiteral("没有设置“user”");
    QTest::newRow("empty file") << "" << QStringLiteral("没有设置“host”");
}

void TestServerConfig::refusesWhatIsWrong()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!ServerConfig::parse(text, QStringLiteral("server.conf"), &error));
    // contains lets a row give only the part of the message that matters.
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestServerConfig::refusesAMissingOrOversizedFile()
{
    QTemporaryDir dir;
    QString error;
    // A fresh temporary directory has no connection file.
    QVERIFY(!ServerConfig::existsIn(dir.path()));
    QVERIFY(!ServerConfig::read(ServerConfig::fileIn(dir.path()), &error));
    // Only the two ends are compared, since the path between them depends on the temporary
    // directory.
    QVERIFY2(error.startsWith(QStringLiteral("服务器连接文件")) && error.endsWith(QStringLiteral("server.conf不存在")),
             qPrintable(error));

    // The data folder is made before writing to the path from fileIn.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")));
    QFile file(ServerConfig::fileIn(dir.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The added '#' bytes would parse as a comment line, so only the size of about 70 kB can cause
    // the refusal.
    file.write("host=h\ndbname=d\nuser=u\n" + QByteArray(70000, '#'));
    file.close();
    QVERIFY(!ServerConfig::read(file.fileName(), &error));
    QVERIFY2(error.endsWith(QStringLiteral("过大，不是连接文件")), qPrintable(error));

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 0xff and 0xfe can never occur in UTF-8, so this is refused as text that is not UTF-8.
    file.write("host=h\ndbname=\xff\xfe\nuser=u\n");
    file.close();
    QVERIFY(!ServerConfig::read(file.fileName(), &error));
    QVERIFY2(error.endsWith(QStringLiteral("不是UTF-8文本")), qPrintable(error));

    // The same file with only valid text is read, so the two refusals above came from content and
    // size alone.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("host=h\ndbname=d\nuser=u\n");
    file.close();
    QVERIFY(ServerConfig::read(file.fileName(), &error));
}

QTEST_GUILESS_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
