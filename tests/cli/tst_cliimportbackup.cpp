/*
 * Tests kvam-cli import when the disk lacks room for the database backup. SmallDisk mounts a tmpfs
 * of a given size in a temporary directory, which needs root, and unmounts it when destroyed. When
 * it cannot mount, the test is skipped and the reason is given. run starts kvam-cli and returns
 * its exit code, and writeZeros fills files to use up space. The test creates an app on the small
 * disk, plants an old backup, fills the disk, and then runs import without and with
 * --delete-old-backups.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// kvam-cli import on a disk without room for its backup: nobody sees the
// question whether to delete an old copy, so only --delete-old-backups
// deletes one; without it nothing is deleted and nothing is imported.
class TestCliImportBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oldCopyGoesOnlyWhenAsked();
};

namespace {

// A small file system of its own, so that the disk can be filled.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (geteuid() != 0) {
            m_why = QStringLiteral("mounting a small file system needs root");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), m_point.path()});
        // stderr is read only after a failure, to give the skip reason.
        if (!mount.waitForFinished() || mount.exitCode() != 0)
            m_why = QStringLiteral("mount -t tmpfs failed: ") + QString::fromLocal8Bit(mount.readAllStandardError());
        else
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_point.path()});
    }
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path(const QString &name) const { return m_point.filePath(name); }

private:
    // Members are destroyed after the destructor body, so the mount is gone before the temporary
    // directory is removed.
    QTemporaryDir m_point;
    bool m_mounted = false;
    QString m_why;
};

int run(const QStringList &arguments, QByteArray *errors)
{
    QProcess cli;
    cli.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), arguments);
    // A two-minute timeout; a timeout or a crash both give -1.
    if (!cli.waitForFinished(120000))
        return -1;
    *errors = cli.readAllStandardError();
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

bool writeZeros(const QString &file, qint64 bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Zeros are written in 64 KiB blocks, with the last block cut to what is left.
    const QByteArray block(64 << 10, '\0');
    for (qint64 left = bytes; left > 0; left -= block.size()) {
        if (f.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
            return false;
    }
    return f.flush();
}

} // namespace

void TestCliImportBackup::oldCopyGoesOnlyWhenAsked()
{
    SmallDisk disk(16 << 20);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString app = disk.path(QStringLiteral("app"));
    QByteArray errors;
    QCOMPARE(
        run({QStringLiteral("--dir"), app, QStringLiteral("init"), QStringLiteral("--applicants"), QStringLiteral("3")},
            &errors),
        0);
    const QString database = app + QStringLiteral("/data/kvam.mdb");
    // The free space the test takes the backup to need: the database size plus 1 MiB.
    const qint64 needed = QFileInfo(database).size() + (1 << 20);
    QVERIFY(QDir().mkpath(app + QStringLiteral("/data/backup")));
    const QString old = app + QStringLiteral("/data/backup/20200101-120000-导入-old.ps.mdb");
    QVERIFY(writeZeros(old, 6 << 20));
    // Less room than the backup needs; deleting the old copy makes enough.
    QStorageInfo storage(app);
    // The filler leaves needed minus 512 KiB free, so there is too little room for the backup,
    // while deleting the 6 MiB old copy would free more than enough.
    QVERIFY(writeZeros(disk.path(QStringLiteral("filler")), storage.bytesAvailable() - needed + (512 << 10)));
    storage.refresh();
    QVERIFY(storage.bytesAvailable() < needed);

    const QString package = QStringLiteral(KVAM_SOURCE_DIR "/tests/data/packages/sqlite-new-records/package.ps");
    const QStringList import{QStringLiteral("--dir"), app, QStringLiteral("import"), package};
    // Without the flag the import fails with exit code 1 and keeps the old copy.
    QCOMPARE(run(import, &errors), 1);
    QVERIFY2(QFile::exists(old), errors.constData());
    QVERIFY2(QString::fromUtf8(errors).contains(QStringLiteral("磁盘空间不足，无法备份数据库")), errors.constData());

    const QStringList asked{QStringLiteral("--dir"), app, QStringLiteral("import"),
                            QStringLiteral("--delete-old-backups"), package};
    QCOMPARE(run(asked, &errors), 0);
    QVERIFY(!QFile::exists(old));
    // Only the new backup remains in the backup directory.
    QCOMPARE(QDir(app + QStringLiteral("/data/backup")).entryList(QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestCliImportBackup)
#include "tst_cliimportbackup.moc"
