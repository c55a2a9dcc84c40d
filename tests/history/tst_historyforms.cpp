/*
 * Drives the history, backup and import preview windows through their widgets, with TestUi
 * answering message boxes from a queue. The history test edits one stored person behind the
 * dialog's back. It checks that the old and current versions sit side by side with changed cells
 * in bold, and that the old version is restored only when the question gets Yes. The backup test
 * makes a backup, empties the table, restores from the dialog and checks that each callback is
 * called once. The preview test runs the import chooser modally, opens the preview from it, then
 * cancels and checks the database is untouched.
 */
#include "data/Schema.h"
#include "exchange/PackageFixture.h"
#include "exchange/gui/ImportPreviewDialog.h"
#include "exchange/gui/PackageActions.h"
#include "exchange/gui/untImportFileSelect.h"
#include "history/gui/BackupDialog.h"
#include "history/gui/HistoryDialog.h"
#include "support/ModalDriver.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace kvam;

// The windows of the history, the backups and the preview: thin, over the
// core classes, driven as a clerk would.
class TestHistoryForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void historyShowsVersionsSideBySideAndRestores();
    void backupsAreListedAndRestoredAfterAQuestion();
    void previewFromTheChooserWritesNothing();

private:
    // Checks the preview of the single package: one summary row whose columns 1 and 3 read 1, and
    // one change row taking z_xm from the stored name to the package's.
    static void checkPreview(ImportPreviewDialog *preview);
};

void TestHistoryForms::historyShowsVersionsSideBySideAndRestores()
{
    test::TestUi ui;
    test::TestAppDir dir(2);
    // The first record by rowid of the two generated ones; its z_dh1 is read before the edit so
    // the old column can be checked against it.
    const QString person = dir.scalar("SELECT z_zjhm FROM grjbxx00 ORDER BY rowid LIMIT 1").toString();
    const QString original =
        dir.scalar(QString("SELECT z_dh1 FROM grjbxx00 WHERE z_zjhm = '%1'").arg(person)).toString();
    // Two fields change: z_dh1 becomes 111 and 3 - z_xb flips z_xb, turning 1 into 2 and 2 into 1.
    dir.exec(QString("UPDATE grjbxx00 SET z_dh1 = '111', z_xb = 3 - z_xb WHERE z_zjhm = '%1'").arg(person));

    HistoryDialog dialog(dir.db(), person);
    QTableWidget *table = dialog.table();
    // Two columns: the stored version and the current one written by the UPDATE, whose header
    // carries no known source.
    QCOMPARE(table->columnCount(), 2);
    // Rows follow schema::applicantColumns, so a column's index there is its row in the table.
    const int dh1 = static_cast<int>(schema::applicantColumns().indexOf("z_dh1"));
    const int xb = static_cast<int>(schema::applicantColumns().indexOf("z_xb"));
    QCOMPARE(table->item(dh1, 0)->text(), original);
    QCOMPARE(table->item(dh1, 1)->text(), QStringLiteral("111"));
    // Changed cells are marked, the others not; codes by their names.
    QVERIFY(table->item(dh1, 1)->font().bold());
    QVERIFY(!table->item(dh1, 0)->font().bold());
    QVERIFY(table->item(xb, 1)->font().bold());
    // The code is shown by its name followed by its number in brackets.
    QVERIFY2(table->item(xb, 1)->text().contains(QRegularExpression("^[男女]（[12]）$")),
             qPrintable(table->item(xb, 1)->text()));
    QVERIFY(table->horizontalHeaderItem(1)->text().contains("未知"));
    QVERIFY(table->horizontalHeaderItem(1)->text().contains("（当前）"));

    // Column 0, the older version, is selected, and its values are what a confirmed restore writes
    // back.
    table->setCurrentCell(0, 0);
    // Answering No must leave z_dh1 at 111 and restored() false.
    ui.queueAnswer(MsgAnswer::No);
    QTest::mouseClick(dialog.findChild<QPushButton *>("btnRestore"), Qt::LeftButton);
    QCOMPARE(ui.last().caption, QStringLiteral("选择"));
    QCOMPARE(test::valuesOf(dir.db(), person, "z_dh1").value(0), QStringLiteral("111"));
    QVERIFY(!dialog.restored());

    table->setCurrentCell(0, 0);
    ui.queueAnswer(MsgAnswer::Yes);
    QTest::mouseClick(dialog.findChild<QPushButton *>("btnRestore"), Qt::LeftButton);
    QCOMPARE(test::valuesOf(dir.db(), person, "z_dh1").value(0), original);
    QVERIFY(dialog.restored());
    // The restore adds a version of its own, shown as a third column.
    QCOMPARE(table->columnCount(), 3);
    QVERIFY(table->horizontalHeaderItem(2)->text().contains("恢复历史版本"));
}

void TestHistoryForms::backupsAreListedAndRestoredAfterAQuestion()
{
    test::TestUi ui;
    test::TestAppDir dir(2);
    const QString before = test::contentOf(dir.db());
    // A labelled backup of the two-record database; the table is then emptied so a restore shows
    // up in contentOf.
    QVERIFY(backups::make(dir.databaseFile(), "导入-a.ps").ok);
    dir.exec("DELETE FROM grjbxx00");
    int closed = 0, setUp = 0;
    // Counters for the dialog's two callbacks; one confirmed restore must call each exactly once.
    BackupDialog dialog([&] { ++closed; }, [&] { ++setUp; });
    QCOMPARE(dialog.table()->rowCount(), 1);
    QCOMPARE(dialog.table()->item(0, 1)->text(), QStringLiteral("导入-a.ps"));
    ui.queueAnswer(MsgAnswer::Yes);
    QTest::mouseClick(dialog.findChild<QPushButton *>("btnRestore"), Qt::LeftButton);
    QCOMPARE(closed, 1);
    QCOMPARE(setUp, 1);
    QCOMPARE(test::contentOf(dir.db()), before);
    // The restore also backs up the emptied database, so the list grows to two with that new entry
    // in row 0.
    QCOMPARE(dialog.table()->rowCount(), 2);
    QCOMPARE(dialog.table()->item(0, 1)->text(), QStringLiteral("恢复备份前"));
}

void TestHistoryForms::checkPreview(ImportPreviewDialog *preview)
{
    QCOMPARE(preview->summary()->rowCount(), 1);
    QCOMPARE(preview->summary()->item(0, 1)->text(), QStringLiteral("1"));
    QCOMPARE(preview->summary()->item(0, 3)->text(), QStringLiteral("1"));
    QCOMPARE(preview->changes()->rowCount(), 1);
    QCOMPARE(preview->changes()->item(0, 4)->text(), QStringLiteral("原名"));
    QCOMPARE(preview->changes()->item(0, 5)->text(), QStringLiteral("新名"));
}

void TestHistoryForms::previewFromTheChooserWritesNothing()
{
    test::TestAppDir dir;
    test::TestUi ui;
    QVERIFY(test::insertPeople(dir.db(), {{"1", "原名"}}));
    QTemporaryDir packages;
    QVERIFY(test::makePackage(packages.filePath("1.ps"), {{"1", "新名"}, {"2", "新人", 0}}));
    const QString before = test::contentOf(dir.db());
    // Globals the import reads or sets; cleared so the final check on ImportRejected reflects only
    // this run.
    ImportRejected = false;
    ImportUpdateStatus = false;
    int closed = 0;
    // driveModal runs the first lambda, which opens the chooser modally, and hands that dialog to
    // the second lambda.
    QVERIFY(test::driveModal(
        [&] {
            acImportExecute(
                nullptr, [&] { ++closed; }, [] {});
        },
        [&](QDialog *dialog) {
            auto *chooser = qobject_cast<TfrmImportFileSelect *>(dialog);
            QVERIFY(chooser);
            chooser->setFolder(packages.path());
            auto *list = dialog->findChild<QListWidget *>("ShellListView");
            for (int row = 0; row < list->count(); ++row)
                list->item(row)->setSelected(list->item(row)->text() == "1.ps");
            dialog->findChild<QCheckBox *>("chkImportUnauthorityData")->setChecked(true);
            // The preview opens over the chooser, after its worker.
            bool seen = false;
            // btnPreview's click does not return while the preview is open, so a 20 ms timer finds
            // the visible preview among the top-level widgets, checks it and rejects it, letting
            // click() return.
            QTimer poll;
            connect(&poll, &QTimer::timeout, [&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    auto *preview = qobject_cast<ImportPreviewDialog *>(w);
                    // seen keeps the timer from checking a preview a second time on later ticks.
                    if (!preview || !preview->isVisible() || seen)
                        continue;
                    seen = true;
                    checkPreview(preview);
                    preview->reject();
                }
            });
            poll.start(20);
            dialog->findChild<QPushButton *>("btnPreview")->click();
            poll.stop();
            QVERIFY(seen);
            // Cancelling the chooser must not run the import: the close callback stays at zero and
            // the content stays as it was.
            dialog->findChild<QPushButton *>("btnCancel")->click();
        }));
    QCOMPARE(closed, 0);
    QCOMPARE(test::contentOf(dir.db()), before);
    QVERIFY(!ImportRejected);
}

QTEST_MAIN(TestHistoryForms)
#include "tst_historyforms.moc"
