#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Standard output carries tables only, so a script can pipe it; every
// confirmation goes to standard error with the other messages.
class TestCliStreams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void confirmationsGoToStandardError();
};

void TestCliStreams::confirmationsGoToStandardError()
{
    QTemporaryDir dir;
    const QString codes = dir.filePath(QStringLiteral("codes.psc"));
    const QList<QStringList> commands = {
        {QStringLiteral("init"), QStringLiteral("--applicants"), QStringLiteral("3")},
        {QStringLiteral("export-codes"), codes},
        {QStringLiteral("upgrade-codes"), codes},
    };
    for (const QStringList &command : commands) {
        QProcess cli;
        cli.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), QStringList{QStringLiteral("--dir"), dir.path()} + command);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(cli.readAllStandardOutput(), QByteArray());
        QVERIFY2(!cli.readAllStandardError().isEmpty(), qPrintable(command.first()));
    }
}

QTEST_GUILESS_MAIN(TestCliStreams)
#include "tst_clistreams.moc"
