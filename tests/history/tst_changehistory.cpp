/*
 * Tests of the change history that triggers write into grjbxx00_history. Each kind of writer,
 * whether the editor's save, a package import, the grid's flags and deletion, the Jet migration or
 * plain SQL, leaves entries whose source names it, and kvam_change_source is set back to the
 * unknown source once the writer is done. An update that changes no value leaves no entry, and a
 * history entry stores a photo only when the photo changed. history::ApplicantHistory rebuilds
 * every version of one person, marks the changed columns and restores a version as a new change.
 * An older database gains the history when its schema is upgraded, and exported packages carry
 * none of it.
 */
#include "data/CurrentSelection.h"
#include "data/GrxxQueryModel.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "data/untDataM.h"
#include "edit/PersonFixture.h"
#include "edit/PersonSave.h"
#include "exchange/ExportJob.h"
#include "exchange/PackageArchive.h"
#include "exchange/PackageFixture.h"
#include "history/ApplicantHistory.h"
#include "history/ChangeSource.h"
#include "history/HistorySchema.h"
#include "jet/JetFixture.h"
#include "jet/JetMigration.h"
#include "support/CodeTables.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QSqlQuery>

using namespace kvam;

// The change history: every door into grjbxx00 leaves an entry with its
// source in the same transaction; versions, differences and restoring.
class TestChangeHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyDoorNamesItsSource();
    void migrationNamesItsSource();
    void updateThatChangesNothingLeavesNoEntry();
    void unchangedPhotoIsNotStoredAgain();
    void versionsShowWhatChangedAndRestoreAsANewChange();
    void deletedRecordCanBeRestored();
    void earlierDatabaseGainsHistoryWhenOpened();
    void packagesLeaveWithoutHistory();
    void changedSinceListsPersons();

private:
    // Lists one person's entries as action:source, in the order they were written.
    static QStringList sources(test::TestAppDir &dir, const QString &zjhm)
    {
        QStringList list;
        QSqlQuery q(dir.db());
        q.prepare("SELECT action || ':' || source FROM grjbxx00_history WHERE person = ? ORDER BY id");
        q.addBindValue(zjhm);
        q.exec();
        while (q.next())
            list << q.value(0).toString();
        return list;
    }
    QTemporaryDir m_files;
};

void TestChangeHistory::everyDoorNamesItsSource()
{
    test::TestUi ui;
    test::TestAppDir dir(3);
    QVERIFY(test::loadCodeTables(dir.db()));

    // The editor: a new record, then a change to it.
    TGrxx grxx;
    test::presetPickedCodes(grxx);
    QString oldZjhm;
    PersonEntry entry = test::sampleEntry();
    // Mode 0 saves a new record and mode 1 a change to it, as the two sources below show. The
    // confirmation callback always answers yes.
    auto save = [&](int mode) {
        return savePersonRecord(dir.db(), test::sampleDetails(), entry, mode, oldZjhm, grxx,
                                [](const QString &) { return true; });
    };
    QCOMPARE(save(0).write.outcome, PersonWrite::Written);
    // A phone number is changed so that the second save really alters a value; an unchanged save
    // would leave no entry.
    entry.dh1 = QStringLiteral("08719999999");
    QCOMPARE(save(1).write.outcome, PersonWrite::Written);
    const QString person = entry.zjhm;
    QCOMPARE(sources(dir, person), QStringList({"insert:人员信息编辑", "update:人员信息编辑"}));

    // A package.
    const QString package = m_files.filePath("office-b.ps");
    QVERIFY(test::makePackage(package, {{person, QStringLiteral("李四")}}));
    QVERIFY(test::runImport(package).ok);
    // An import names itself and the package file name as its source.
    QCOMPARE(sources(dir, person).last(), QStringLiteral("update:导入：office-b.ps"));

    // The review flags and a deletion in the grid.
    TDataM dm;
    dm.DataModuleCreate();
    // The condition 1=1 lets the grid show every record, so the saved person can be found by
    // number.
    dir.writeCondition({QStringLiteral(" 1=1 ")});
    QVERIFY(dm.OpenGrxxTable());
    GrxxQueryModel *model = dm.qryGrxx();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->zjhm(r) == person)
            row = r;
    }
    QVERIFY(row >= 0);
    QVERIFY(model->setFlags(row, QStringLiteral("0"), QStringLiteral("1"), QString()));
    QVERIFY(model->deleteRows({row}));
    // The first three entries belong to the editor and the import, so only the grid's flag change
    // and deletion remain after mid(3).
    QCOMPARE(sources(dir, person).mid(3), QStringList({"update:审核标志", "delete:删除"}));

    // Every writer sets the source back: a change by another program is unknown.
    dir.exec("UPDATE grjbxx00 SET z_dh2 = '1' WHERE rowid = (SELECT min(rowid) FROM grjbxx00)");
    // This statement bypasses every writer, so its entry takes the source left behind, the unknown
    // one.
    QCOMPARE(dir.scalar("SELECT source FROM grjbxx00_history ORDER BY id DESC LIMIT 1").toString(),
             QStringLiteral("未知"));
}

void TestChangeHistory::migrationNamesItsSource()
{
    test::useBuiltJetReader();
    test::TestAppDir dir(0);
    dir.db().close();
    QVERIFY(test::unpackDatabase("office-a.ps", dir.databaseFile()));
    // The migration reads the unpacked Jet database and writes the result over the same path. Each
    // of the 300 records leaves one insert entry with the migration as its source, the source
    // table is then set back, and user_version ends at schema::Version.
    const MigrationResult result = migrateJetDatabase(dir.databaseFile(), dir.databaseFile(), nullptr);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00").toInt(), 300);
    QCOMPARE(dir.scalar("SELECT group_concat(DISTINCT action || ':' || source) FROM grjbxx00_history").toString(),
             QStringLiteral("insert:迁移"));
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00_history").toInt(), 300);
    QCOMPARE(dir.scalar("SELECT source FROM kvam_change_source").toString(), QStringLiteral("未知"));
    QCOMPARE(dir.scalar("PRAGMA user_version").toInt(), schema::Version);
}

void TestChangeHistory::updateThatChangesNothingLeavesNoEntry()
{
    test::TestAppDir dir(5);
    // Assigning columns to themselves changes no value and therefore leaves no entry.
    dir.exec("UPDATE grjbxx00 SET z_xm = z_xm, z_grzp = z_grzp, z_shbz = z_shbz");
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00_history").toInt(), 0);
    // Nor does importing a package of the same records.
    const QString package = m_files.filePath("same.ps");
    // The database is closed before its file is copied into the package. Importing the same
    // records with both options on counts 5 updates but still writes no history.
    dir.db().close();
    QVERIFY(QFile::copy(dir.databaseFile(), package + ".db"));
    QString error;
    QVERIFY(writePackage(package, package + ".db", &error));
    test::TestUi ui;
    const ImportOutcome outcome = test::runImport(package, {true, true});
    QCOMPARE(outcome.updated, 5);
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00_history").toInt(), 0);
}

void TestChangeHistory::unchangedPhotoIsNotStoredAgain()
{
    test::TestAppDir dir(0);
    const QByteArray first = test::jpegOfSize(60, 80), second = test::jpegOfSize(80, 60);
    QSqlQuery q(dir.db());
    q.prepare("INSERT INTO grjbxx00 (z_zjhm, z_xm, z_grzp, z_zjzp) VALUES ('P1', '甲', ?, ?)");
    q.addBindValue(first);
    q.addBindValue(second);
    QVERIFY(q.exec());
    // Only the name changes, so the update entry stores NULL for both photos, with photos_kept at
    // 3.
    dir.exec("UPDATE grjbxx00 SET z_xm = '乙'");
    QCOMPARE(dir.scalar("SELECT quote(z_grzp) || quote(z_zjzp) || photos_kept FROM grjbxx00_history "
                        "WHERE action = 'update'")
                 .toString(),
             QStringLiteral("NULLNULL3"));
    q.prepare("UPDATE grjbxx00 SET z_grzp = ?, z_xm = '丙'");
    q.addBindValue(second);
    QVERIFY(q.exec());
    // When the personal photo changes, the new entry stores the photo as it was before, the first
    // one.
    QCOMPARE(dir.scalar("SELECT length(z_grzp) FROM grjbxx00_history ORDER BY id DESC LIMIT 1").toInt(), first.size());

    // Each version still shows its photos.
    history::ApplicantHistory h;
    QVERIFY(h.load(dir.db(), "P1"));
    QCOMPARE(h.versions().size(), 3);
    // Version values follow the order of schema::applicantColumns(), so a column's index there
    // locates it in every version.
    const int personal = static_cast<int>(schema::applicantColumns().indexOf("z_grzp"));
    const int certificate = static_cast<int>(schema::applicantColumns().indexOf("z_zjzp"));
    QCOMPARE(h.versions().at(0).values.at(personal).toByteArray(), first);
    QCOMPARE(h.versions().at(1).values.at(personal).toByteArray(), first);
    QCOMPARE(h.versions().at(2).values.at(personal).toByteArray(), second);
    // The certificate photo was never stored in the history, yet every version shows it.
    for (const history::Version &v : h.versions())
        QCOMPARE(v.values.at(certificate).toByteArray(), second);
}

void TestChangeHistory::versionsShowWhatChangedAndRestoreAsANewChange()
{
    test::TestAppDir dir(3);
    const QString person = dir.scalar("SELECT z_zjhm FROM grjbxx00 ORDER BY rowid LIMIT 1").toString();
    const QString before = dir.scalar(QString("SELECT z_dh1 FROM grjbxx00 WHERE z_zjhm = '%1'").arg(person)).toString();
    dir.exec(QString("UPDATE grjbxx00 SET z_dh1 = '111', z_xb = 3 - z_xb WHERE z_zjhm = '%1'").arg(person));
    dir.exec(QString("UPDATE grjbxx00 SET z_bz = '改过' WHERE z_zjhm = '%1'").arg(person));

    history::ApplicantHistory h;
    QVERIFY(h.load(dir.db(), person));
    QCOMPARE(h.versions().size(), 3);
    // Version 0 is the original, with no change time, and the last version is the current record.
    QVERIFY(h.versions().at(0).changedAt.isEmpty());
    QVERIFY(h.versions().at(2).current);
    auto changedNames = [&](int v) {
        QStringList names;
        for (int c : h.versions().at(v).changed)
            names << schema::applicantColumns().at(c);
        return names;
    };
    QCOMPARE(changedNames(0), QStringList());
    // Changed columns come in column order, so z_xb appears before z_dh1 even though the statement
    // set z_dh1 first.
    QCOMPARE(changedNames(1), QStringList({"z_xb", "z_dh1"}));
    QCOMPARE(changedNames(2), QStringList({"z_bz"}));

    QVERIFY(h.restore(dir.db(), 0));
    QCOMPARE(
        dir.scalar(QString("SELECT z_dh1 || '|' || ifnull(z_bz, 'NULL') FROM grjbxx00 WHERE z_zjhm = '%1'").arg(person))
            .toString(),
        before + "|" + test::valuesOf(dir.db(), person, "ifnull(z_bz, 'NULL')").value(0));
    // No photo stays an empty photo, not NULL.
    QCOMPARE(dir.scalar(QString("SELECT typeof(z_grzp) FROM grjbxx00 WHERE z_zjhm = '%1'").arg(person)).toString(),
             dir.scalar("SELECT typeof(z_grzp) FROM grjbxx00 WHERE rowid = 2").toString());
    QVERIFY(h.load(dir.db(), person));
    // The restore is written as a new version whose source is the restore. Its values equal
    // version 0, and its changed columns are those of versions 1 and 2 together, in that order.
    QCOMPARE(h.versions().size(), 4);
    QCOMPARE(h.versions().last().source, QStringLiteral("恢复历史版本"));
    for (int c = 0; c < schema::applicantColumns().size(); ++c)
        QVERIFY(history::sameValue(h.versions().last().values.at(c), h.versions().first().values.at(c)));
    QCOMPARE(h.versions().last().changed, h.versions().at(1).changed + h.versions().at(2).changed);
}

void TestChangeHistory::deletedRecordCanBeRestored()
{
    test::TestAppDir dir(2);
    const QString person = dir.scalar("SELECT z_zjhm FROM grjbxx00 ORDER BY rowid LIMIT 1").toString();
    const QString content = test::contentOf(dir.db());
    dir.exec(QString("DELETE FROM grjbxx00 WHERE z_zjhm = '%1'").arg(person));
    history::ApplicantHistory h;
    // A deleted person still loads from the history. The load reports that the record no longer
    // exists, gives the deletion time and holds the one version from before the deletion.
    // Restoring it brings the content back exactly, as an insert with the restore as its source.
    QVERIFY(h.load(dir.db(), person));
    QVERIFY(!h.exists());
    QVERIFY(!h.deletedAt().isEmpty());
    QCOMPARE(h.versions().size(), 1);
    QVERIFY(h.restore(dir.db(), 0));
    QCOMPARE(test::contentOf(dir.db()), content);
    QCOMPARE(sources(dir, person), QStringList({"delete:未知", "insert:恢复历史版本"}));
}

void TestChangeHistory::earlierDatabaseGainsHistoryWhenOpened()
{
    test::TestAppDir dir(4);
    // A database of the previous version: typed tables, no history.
    for (const QString &sql : history::dropStatements())
        dir.exec(sql);
    // With the history objects dropped and user_version at 1, the file stands as an earlier
    // database. The upgrade runs on the closed file, sets nothing aside and keeps the content, and
    // afterwards a single update leaves one entry.
    dir.exec("PRAGMA user_version = 1");
    const QString content = test::contentOf(dir.db());
    dir.db().close();
    QVERIFY(needsSchemaUpgrade(dir.databaseFile()));
    const SchemaUpgradeResult result = upgradeSchema(dir.databaseFile());
    QCOMPARE(result.status, SchemaUpgradeResult::Status::Upgraded);
    QVERIFY(result.setAside.isEmpty());
    QCOMPARE(dir.scalar("PRAGMA user_version").toInt(), schema::Version);
    QCOMPARE(test::contentOf(dir.db()), content);
    dir.exec("UPDATE grjbxx00 SET z_dh1 = 'x' WHERE rowid = 1");
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00_history").toInt(), 1);
}

void TestChangeHistory::packagesLeaveWithoutHistory()
{
    test::TestUi ui;
    test::TestAppDir dir(6);
    dir.exec("UPDATE grjbxx00 SET z_dh1 = '1'");
    // Both a whole export and a part export are opened read-only, and neither may contain a
    // history table, a kvam_change table or any trigger.
    for (bool whole : {true, false}) {
        const QString package = m_files.filePath(whole ? "whole.ps" : "part.ps");
        QVERIFY(exportPackage(package, whole, CurrentSelection::fromLines({QStringLiteral("(z_xb = 1)")})).ok);
        const QString db = package + ".db";
        QString error;
        QVERIFY(extractPackageDatabase(package, db, &error) == UnpackFailure::None);
        const QString name = QStringLiteral("package-check");
        {
            QSqlDatabase p = openSqlite(name, db, {.readOnly = true});
            QSqlQuery q(p);
            QVERIFY(q.exec("SELECT count(*) FROM sqlite_schema WHERE name LIKE '%history%' OR name LIKE "
                           "'kvam_change%' OR type = 'trigger'"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
        closeSqlite(name);
    }
}

void TestChangeHistory::changedSinceListsPersons()
{
    test::TestAppDir dir(3);
    dir.exec("UPDATE grjbxx00 SET z_dh1 = '1' WHERE rowid IN (1, 2)");
    dir.exec("UPDATE grjbxx00 SET z_dh1 = '2' WHERE rowid = 1");
    // Rows 1 and 2 are changed once and row 1 once more. The first entry is then dated back to
    // 2001. Counting from 2000, the person in row 1 has 2 changes; counting from today, only 1
    // remains, while both persons still appear. Counting from tomorrow, no one appears.
    dir.exec("UPDATE grjbxx00_history SET changed_at = '2001-01-01 00:00:00' WHERE id = 1");
    const QList<history::ChangedPerson> all = history::changedSince(dir.db(), QDate(2000, 1, 1));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.last().zjhm, dir.scalar("SELECT z_zjhm FROM grjbxx00 WHERE rowid = 1").toString());
    QCOMPARE(all.last().changes, 2);
    const QList<history::ChangedPerson> recent = history::changedSince(dir.db(), QDate::currentDate());
    QCOMPARE(recent.size(), 2);
    QCOMPARE(recent.last().changes, 1);
    QCOMPARE(history::changedSince(dir.db(), QDate::currentDate().addDays(1)).size(), 0);
}

QTEST_GUILESS_MAIN(TestChangeHistory)
#include "tst_changehistory.moc"
