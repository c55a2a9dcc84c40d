/*
 * Drives the import and export actions as a user would, with the dialogs and message boxes
 * replaced by test doubles. test::driveModal runs an action and passes its modal chooser to a
 * callback, which sets the folder, the selection and the options and then presses a button.
 * test::TestUi records every message shown and hands out queued answers and file names. Steps
 * gives each action its close and reopen callbacks and counts how often each one ran, so every
 * test can check that the worker was bracketed exactly once or never touched. The globals
 * ImportRejected, ImportUpdateStatus and ExportAll are set before each action because the tests
 * read or rely on them afterwards.
 */
#include "PackageFixture.h"
#include "exchange/gui/PackageActions.h"
#include "exchange/gui/untImportFileSelect.h"
#include "support/ModalDriver.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kvam;

// The main window's 导入 and 导出 as the user meets them: the chooser, the
// questions, the steps around the worker and the closing messages.
class TestPackageActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chooserListsFoldersAndPackages();
    void importRunsTheChosenPackagesWithTheOptions();
    void importWithNothingChosenSaysSo();
    void importCancelledDoesNothing();
    void chooserStartsInTheLastFolderAndGoesToATypedPath();
    void exportAsksThenTellsHowItWent_data();
    void exportAsksThenTellsHowItWent();

private:
    // Counts the data-module steps around the worker.
    struct Steps {
        // How many times the close step ran; reopen checks its own count against this one.
        int closed = 0;
        int setUp = 0;
        // The returned callback captures this, so the Steps object must outlive every use of the
        // step by the action.
        DataModuleStep close()
        {
            return [this] { ++closed; };
        }
        DataModuleStep reopen()
        {
            // Each reopen must follow exactly one close that has not yet been answered: after one
            // close, setUp 0 equals 1 - 1. A failed QCOMPARE here records the failure and returns
            // only from the lambda.
            return [this] {
                QCOMPARE(setUp, closed - 1);
                ++setUp;
            };
        }
    };
    // Returns null if the dialog has no child named ShellListView, so the callers below need the
    // chooser's own list.
    static QListWidget *listOf(QDialog *dialog) { return dialog->findChild<QListWidget *>("ShellListView"); }
    static void select(QDialog *dialog, const QStringList &names);
    static void click(QDialog *dialog, const char *button);

    // A single temporary folder shared by every test function and every data row of this object.
    // Each user removes what an earlier run may have left in it.
    QTemporaryDir m_folder;
};

// Sets every row's selection to whether its text is in names, so earlier selections are cleared.
// The order of names has no effect: what is selected follows the list's order.
void TestPackageActions::select(QDialog *dialog, const QStringList &names)
{
    QListWidget *list = listOf(dialog);
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setSelected(names.contains(list->item(row)->text()));
}

// If the button is not found, QVERIFY fails and returns from this helper only; the test function
// goes on without the click.
void TestPackageActions::click(QDialog *dialog, const char *button)
{
    auto *b = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY(b);
    b->click();
}

void TestPackageActions::chooserListsFoldersAndPackages()
{
    QDir folder(m_folder.path());
    QVERIFY(folder.mkdir("子目录"));
    // Empty files. Only the .ps names are expected to be listed, matched regardless of case: A.PS
    // and b.ps are listed, but c.txt and d.ps.bak are not.
    for (const char *name : {"b.ps", "A.PS", "c.txt", "d.ps.bak"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TfrmImportFileSelect chooser(nullptr, folder.path());
    QCOMPARE(chooser.windowTitle(), QStringLiteral("选择需要导入的文件"));
    QStringList shown;
    for (int row = 0; row < listOf(&chooser)->count(); ++row)
        shown << listOf(&chooser)->item(row)->text();
    // Folders come first, then the packages in case-insensitive order, so A.PS comes before b.ps.
    QCOMPARE(shown, (QStringList{"子目录", "A.PS", "b.ps"}));
    QCOMPARE(listOf(&chooser)->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (const char *box : {"chkImportUnauthorityData", "chkUpdateStatus"})
        QVERIFY(!chooser.findChild<QCheckBox *>(QString::fromLatin1(box))->isChecked());
    QCOMPARE(chooser.findChild<QCheckBox *>("chkImportUnauthorityData")->text(),
             QStringLiteral("导入审查未通过的数据"));
    QCOMPARE(chooser.findChild<QCheckBox *>("chkUpdateStatus")->text(), QStringLiteral("更新审核|评审|暂扣状态"));

    // A folder is opened, never imported, and Enter on it does not confirm.
    select(&chooser, {"子目录", "b.ps"});
    // The folder is dropped from the selection, and the package is returned as a full path.
    QCOMPARE(chooser.selectedFiles(), QStringList{folder.filePath("b.ps")});
    chooser.show();
    listOf(&chooser)->setFocus();
    // NoUpdate makes the folder the current row without changing the selection, so Return acts on
    // the folder.
    listOf(&chooser)->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(listOf(&chooser), Qt::Key_Return);
    // Return on a folder keeps the dialog open, enters the folder and lists its contents, which is
    // nothing here.
    QVERIFY(chooser.isVisible());
    QCOMPARE(chooser.folder(), folder.filePath("子目录"));
    QCOMPARE(listOf(&chooser)->count(), 0);
}

void TestPackageActions::importRunsTheChosenPackagesWithTheOptions()
{
    test::TestAppDir dir;
    test::TestUi ui;
    // Person 1 already exists in the main database under another name.
    QVERIFY(test::insertPeople(dir.db(), {{"1", "原名", 1, 1, 1}}));
    QTemporaryDir packages;
    // 1.ps also carries person 2, whose flag is 0; 2.ps carries person 1 again.
    QVERIFY(test::makePackage(packages.filePath("1.ps"), {{"1", "一", 1, 0, 0}, {"2", "未通过", 0}}));
    QVERIFY(test::makePackage(packages.filePath("2.ps"), {{"1", "二", 1, 0, 0}}));
    // Both globals are cleared first, so the checks below show what the dialog's check boxes put
    // there.
    ImportRejected = false;
    ImportUpdateStatus = false;
    Steps steps;

    QVERIFY(test::driveModal([&] { acImportExecute(nullptr, steps.close(), steps.reopen()); },
                             [&](QDialog *dialog) {
                                 auto *chooser = qobject_cast<TfrmImportFileSelect *>(dialog);
                                 QVERIFY(chooser);
                                 chooser->setFolder(packages.path());
                                 // The names are given in reverse, but the selection follows the
                                 // list, so 1.ps is imported first and 2.ps second.
                                 select(dialog, {"2.ps", "1.ps"});
                                 dialog->findChild<QCheckBox *>("chkUpdateStatus")->setChecked(true);
                                 click(dialog, "btnOk");
                             }));
    // Two packages, but only one close and one reopen around the worker.
    QCOMPARE(steps.closed, 1);
    QCOMPARE(steps.setUp, 1);
    QVERIFY(ImportUpdateStatus);
    // chkImportUnauthorityData was left unchecked, so person 2 of 1.ps stays out and the table
    // keeps its one row; person 1, updated once by each package, gives the 2 in the totals.
    QVERIFY(!ImportRejected);
    // In the list's order: the second package wins, and the flags came along.
    QCOMPARE(test::valuesOf(dir.db(), "1", "z_xm, z_psbz"), (QStringList{"二", "0"}));
    QCOMPARE(dir.scalar("select count(*) from grjbxx00").toInt(), 1);
    // The system's sentence, then the totals of the two packages.
    QCOMPARE(ui.texts(), QStringList{"数据已成功导入，请到安装目录下log子目录中查看更新日志！\n"
                                     "本次共新增人员0名，更新人员2名，未能导入人员0名。"});
    QCOMPARE(ui.last().caption, QStringLiteral("提示"));
}

void TestPackageActions::importWithNothingChosenSaysSo()
{
    test::TestAppDir dir;
    test::TestUi ui;
    Steps steps;
    QVERIFY(test::driveModal([&] { acImportExecute(nullptr, steps.close(), steps.reopen()); },
                             [&](QDialog *dialog) { click(dialog, "btnOk"); }));
    // OK with no selection gives this message and nothing else.
    QCOMPARE(ui.texts(), QStringList{"您并为选择任何需要导入的数据!"});
    QCOMPARE(ui.last().caption, QStringLiteral("提示"));
    // With nothing to import, the data module is never closed.
    QCOMPARE(steps.closed, 0);
}

void TestPackageActions::importCancelledDoesNothing()
{
    test::TestAppDir dir;
    test::TestUi ui;
    QTemporaryDir packages;
    QVERIFY(test::makePackage(packages.filePath("1.ps"), {{"1", "一"}}));
    // The check box is ticked before Cancel: cancelling must not copy the option into
    // ImportUpdateStatus.
    ImportUpdateStatus = false;
    Steps steps;
    QVERIFY(test::driveModal([&] { acImportExecute(nullptr, steps.close(), steps.reopen()); },
                             [&](QDialog *dialog) {
                                 qobject_cast<TfrmImportFileSelect *>(dialog)->setFolder(packages.path());
                                 select(dialog, {"1.ps"});
                                 dialog->findChild<QCheckBox *>("chkUpdateStatus")->setChecked(true);
                                 click(dialog, "btnCancel");
                             }));
    QVERIFY(ui.texts().isEmpty());
    QCOMPARE(steps.closed, 0);
    QVERIFY(!ImportUpdateStatus);
    QCOMPARE(dir.scalar("select count(*) from grjbxx00").toInt(), 0);
}

void TestPackageActions::chooserStartsInTheLastFolderAndGoesToATypedPath()
{
    test::TestAppDir dir;
    test::TestUi ui;
    QTemporaryDir packages;
    QVERIFY(QDir(packages.path()).mkpath("下级/县"));
    const QString package = packages.filePath("下级/县/3.ps");
    QVERIFY(test::makePackage(package, {{"3", "三"}}));
    Steps steps;
    QVERIFY(test::driveModal([&] { acImportExecute(nullptr, steps.close(), steps.reopen()); },
                             [&](QDialog *dialog) {
                                 // The first run only moves to the packages folder and confirms
                                 // with nothing selected. This produces the single message checked
                                 // at the end, and the chooser remembers the folder.
                                 qobject_cast<TfrmImportFileSelect *>(dialog)->setFolder(packages.path());
                                 click(dialog, "btnOk");
                             }));
    QVERIFY(test::driveModal([&] { acImportExecute(nullptr, steps.close(), steps.reopen()); },
                             [&](QDialog *dialog) {
                                 auto *chooser = qobject_cast<TfrmImportFileSelect *>(dialog);
                                 // The second run starts in the folder the first run left, as an
                                 // absolute path.
                                 QCOMPARE(chooser->folder(), QDir(packages.path()).absolutePath());
                                 auto *path = dialog->findChild<QLineEdit *>("edtPath");
                                 // The path box shows the folder with the platform's separators.
                                 QCOMPARE(path->text(), QDir::toNativeSeparators(chooser->folder()));
                                 // Types a path and presses Return; the dialog must stay open each
                                 // time.
                                 auto go = [&](const QString &typed) {
                                     path->setFocus();
                                     path->setText(typed);
                                     QTest::keyClick(path, Qt::Key_Return);
                                     QVERIFY(dialog->isVisible());
                                 };
                                 go(packages.filePath("下级"));
                                 QCOMPARE(chooser->folder(), packages.filePath("下级"));
                                 // A path that does not exist leaves the folder unchanged and
                                 // beeps once.
                                 go(packages.filePath("nowhere"));
                                 QCOMPARE(chooser->folder(), packages.filePath("下级"));
                                 QCOMPARE(ui.beeps(), 1);
                                 // Typing a package's path moves to its folder and selects that
                                 // package.
                                 go(package);
                                 QCOMPARE(chooser->folder(), packages.filePath("下级/县"));
                                 QCOMPARE(chooser->selectedFiles(), QStringList{package});
                                 click(dialog, "btnCancel");
                             }));
    // Only the first run's message: Cancel in the second run adds none.
    QCOMPARE(ui.texts(), QStringList{"您并为选择任何需要导入的数据!"});
}

void TestPackageActions::exportAsksThenTellsHowItWent_data()
{
    QTest::addColumn<bool>("exportAll");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("written");

    const QString all = "您是否确认要导出所有数据？";
    const QString selection = "您是否确认要导出查询所列举数据？";
    const QString refused = "查询条件文件querycon.sql中的条件无效（数据库不能执行此条件），请重新定制查询";
    const QStringList asked{"选择", "提示"};
    const QString exported = "数据已成功导出\n本次共导出人员%1名。";
    // With exportAll set, the condition 1=0 is not applied, and all three people go out.
    QTest::newRow("whole database") << true << "1=0" << MsgAnswer::Yes << QStringList{all, exported.arg(3)} << asked
                                    << true;
    QTest::newRow("selection") << false << " 1=1 " << MsgAnswer::Yes << QStringList{selection, exported.arg(3)} << asked
                               << true;
    // The subquery keeps exactly one person.
    QTest::newRow("part of it") << false << "z_zjhm in (select min(z_zjhm) from grjbxx00)" << MsgAnswer::Yes
                                << QStringList{selection, exported.arg(1)} << asked << true;
    // Answering No shows only the question, and no file name is queued or used.
    QTest::newRow("answered no") << false << " 1=1 " << MsgAnswer::No << QStringList{selection} << QStringList{"选择"}
                                 << false;
    // The refused condition shows the question, then the reason, then the failure message with the
    // reason inside it, each with its own caption.
    QTest::newRow("filter fails") << false << "(z_nosuch = 1)" << MsgAnswer::Yes
                                  << QStringList{selection, refused, "数据未能导出：" + refused + "，没有生成导出文件"}
                                  << QStringList{"选择", "错误", "错误"} << false;
}

void TestPackageActions::exportAsksThenTellsHowItWent()
{
    QFETCH(bool, exportAll);
    QFETCH(QString, condition);
    QFETCH(MsgAnswer, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, captions);
    QFETCH(bool, written);

    // A database whose export counts above come to three people.
    test::TestAppDir dir(3);
    test::TestUi ui;
    dir.writeCondition({condition});
    ExportAll = exportAll;
    const QString target = m_folder.filePath("导出.ps");
    // The target lives in the shared folder, so a file left by an earlier row is removed first.
    QFile::remove(target);
    ui.queueAnswer(answer);
    // A file name is queued only for Yes, since answering No ends the action before a name is
    // asked for.
    if (answer == MsgAnswer::Yes)
        ui.queueFileName(target);
    Steps steps;

    acExportExecute(steps.close(), steps.reopen());

    QCOMPARE(ui.texts(), messages);
    QStringList shownCaptions;
    for (const auto &m : ui.messages())
        shownCaptions << m.caption;
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(ui.messages().first().buttons, MsgButtons::YesNo);
    // The reopen step runs whenever the user said Yes, even when the filter is refused.
    QCOMPARE(steps.setUp, answer == MsgAnswer::Yes ? 1 : 0);
    QCOMPARE(QFileInfo::exists(target), written);
    // Every queued answer was used.
    QCOMPARE(ui.pendingAnswers(), 0);
}

QTEST_MAIN(TestPackageActions)
#include "tst_packageactions.moc"
