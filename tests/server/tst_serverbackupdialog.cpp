/*
 * Checks that the backup dialog lists only the copies that match where the database lives: the
 * .dump copies when a server configuration exists in the app folder, otherwise the .mdb copy. Each
 * data row writes the same three backup files, writes the configuration only for the server row,
 * builds the dialog, and reads column 1 of every table row.
 */
#include "history/gui/BackupDialog.h"
#include "server/ServerConfig.h"
#include "support/TestAppDir.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTest>

using namespace kvam;

// 恢复备份 offers the copies of the database in use: the server's pg_dump
// copies while data/server.conf is there, else the file's.
class TestServerBackupDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offersTheCopiesOfTheDatabaseInUse_data();
    void offersTheCopiesOfTheDatabaseInUse();
};

void TestServerBackupDialog::offersTheCopiesOfTheDatabaseInUse_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("shown");
    // Without a configuration only the .mdb copy is listed, shown by the text after its date-time
    // prefix and without its extension.
    QTest::newRow("file") << false << QStringList{QStringLiteral("代码升级")};
    // 20261202 comes before 20261201, so the list is newest first; ".ps" in the package name stays
    // and only ".dump" is dropped.
    QTest::newRow("server") << true << QStringList{QStringLiteral("恢复备份前"), QStringLiteral("导入-office-b.ps")};
}

void TestServerBackupDialog::offersTheCopiesOfTheDatabaseInUse()
{
    QFETCH(bool, server);
    QFETCH(QStringList, shown);
    test::TestAppDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.file(QStringLiteral("data/backup"))));
    for (const char *name :
         {"20261201-090000-导入-office-b.ps.dump", "20261202-090000-恢复备份前.dump", "20261130-090000-代码升级.mdb"}) {
        QFile copy(dir.file(QStringLiteral("data/backup/") + QString::fromUtf8(name)));
        // Each copy must be fully written, all 4 bytes, before the dialog reads the folder.
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write("copy") == 4);
    }
    if (server) {
        QFile conf(ServerConfig::fileIn(dir.path()));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("host=db.office\ndbname=kvam\nuser=clerk1\n");
    }
    // Both callbacks do nothing; the table is read right after construction, so the dialog must
    // fill it when it is built.
    BackupDialog dialog([]() {}, []() {});
    QStringList whats;
    for (int r = 0; r < dialog.table()->rowCount(); ++r)
        whats << dialog.table()->item(r, 1)->text();
    QCOMPARE(whats, shown);
}

QTEST_MAIN(TestServerBackupDialog)
#include "tst_serverbackupdialog.moc"
