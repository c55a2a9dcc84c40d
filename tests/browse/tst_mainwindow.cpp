/*
 * Drives the main browsing window through Qt Test against a throwaway program directory seeded
 * with applicant records. Each test builds a MainWindowFixture, which creates the directory, the
 * window, the data module reached through the global DataM, the query builder and editor forms,
 * and shows the window. Most tests seed flags with SQL through dir.exec and load the grid with
 * queryAll. They then act through QTest events or by calling click handlers directly, and check
 * the database with dir.scalar, the model, and the messages TestUi records. TestUi answers message
 * boxes from queued answers, and driveModal runs an action that opens a dialog and then hands that
 * dialog to a callback.
 */
#include "browse/gui/FlagDots.h"
#include "browse/gui/StatusRadioGroup.h"
#include "browse/gui/comquery.h"
#include "browse/gui/untMain.h"
#include "data/GrxxQueryModel.h"
#include "data/GrxxStatement.h"
#include "data/untDataM.h"
#include "edit/gui/untPersonInfoAddon.h"
#include "support/ModalDriver.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace kvam;

// A main window on a program directory of five applicants (or as many as
// given), the data module created as at start-up.
struct MainWindowFixture {
    // Declared first, so the directory exists before anything opens it and is destroyed after
    // everything else.
    test::TestAppDir dir;
    std::unique_ptr<TfrmMain> window;
    // A value member, built before the constructor body runs and destroyed after the explicit
    // resets in the destructor.
    TDataM dataModule;
    std::unique_ptr<TfrmQueryTj> builder;
    std::unique_ptr<TfrmPersonInfoAddon> wizard;

    explicit MainWindowFixture(int applicants = 5) : dir(applicants)
    {
        window = std::make_unique<TfrmMain>(dir.programFile());
        // The global is pointed at this module before DataModuleCreate, so the window and forms
        // can reach it during and after creation.
        DataM = &dataModule;
        dataModule.DataModuleCreate();
        builder = std::make_unique<TfrmQueryTj>(window.get());
        wizard = std::make_unique<TfrmPersonInfoAddon>(window.get());
        // Handing the builder and editor to the window before it is shown lets its handlers open
        // them.
        window->useForms(builder.get(), wizard.get());
        // Shown because several checks depend on visibility; countText, for one, returns nothing
        // for a hidden label.
        window->show();
    }
    // The forms are released before the window they were given as parent, and DataM is cleared
    // only after the window is gone. This leaves no global pointing at the data module, which is
    // destroyed next.
    ~MainWindowFixture()
    {
        builder.reset();
        wizard.reset();
        window.reset();
        DataM = nullptr;
    }

    template <class T>
    T *child(const char *name) const
    {
        // Searches all descendants by object name; a missing name or a widget of another type
        // gives nullptr.
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    // Ticks "query all" and calls the handler directly, as clicking the query button would.
    void queryAll()
    {
        child<QCheckBox>("chkQueryAll")->setChecked(true);
        window->btnQueryClick();
    }
    QTableView *grid() const { return window->grid(); }
    GrxxQueryModel *model() const { return DataM->qryGrxx(); }
    // Linear scan by identity number; -1 when no row holds it, and also when the grid is empty.
    int rowOf(const QString &zjhm) const
    {
        for (int r = 0; r < model()->rowCount(); ++r) {
            if (model()->zjhm(r) == zjhm)
                return r;
        }
        return -1;
    }
    // The values the grid shows in a column, top to bottom.
    QStringList column(const char *name) const
    {
        // Asks the model for rows 0 to rowCount-1 first, so every row has been read before its
        // value is taken; on an empty model the range is 0 to -1.
        model()->loadRows(0, model()->rowCount() - 1);
        QStringList values;
        const int c = model()->columnIndex(QString::fromLatin1(name));
        for (int r = 0; r < model()->rowCount(); ++r)
            values << model()->index(r, c).data().toString();
        return values;
    }
    // SQLite quote() keeps the three flags distinguishable: integers come back bare and NULL as
    // the word NULL, so flags 1, 0, 0 give "100". Text values come back in single quotes, which is
    // why callers strip apostrophes before comparing.
    QString flagsOf(const QString &zjhm)
    {
        return dir
            .scalar(QStringLiteral("select quote(z_shbz) || quote(z_psbz) || quote(z_zkbz) from grjbxx00 "
                                   "where z_zjhm = '%1'")
                        .arg(zjhm))
            .toString();
    }
    QString groupValues() const
    {
        // Concatenated in the same order as flagsOf, review then evaluation then withheld, so the
        // two compare directly; all three empty gives an empty string.
        return child<StatusRadioGroup>("DBrgZGSC")->value() + child<StatusRadioGroup>("DBrgZGPS")->value()
               + child<StatusRadioGroup>("DBrgZK")->value();
    }
    QString countText() const
    {
        const auto *label = child<QLabel>("lblRecordCount");
        // An empty string when the label is missing or hidden, so a matching comparison also
        // proves the label is shown.
        return label && label->isVisible() ? label->text() : QString();
    }
    void clickHeading(const char *name)
    {
        QHeaderView *header = grid()->horizontalHeader();
        const int section = model()->columnIndex(QString::fromLatin1(name));
        // Clicks the middle of the section in header-viewport coordinates; sectionViewportPosition
        // accounts for horizontal scrolling.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2));
    }
};

// Types text into a widget, Chinese included.
static void type(QWidget *widget, const QString &text)
{
    // Each character is sent as text with Key_unknown, so characters that have no key code still
    // arrive as text input.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Each private slot is one test case; the _data slot runs its partner once per row it adds.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutAndStatusChoices();
    void queryAllShowsEveryRecordAndItsCount();
    void dotsOfTheFlagColumn();
    void savingFlagsWritesAndRecolours();
    void movingToAnotherRowWritesAPendingChange();
    void deleteAsksAndRemovesExactlyTheSelection();
    void recordCountStaysWhenAMenuOpens();
    void afterADeleteTheGroupsFollowTheNewCurrentRow();
    void doubleClickOrEnterOpensTheEditor_data();
    void doubleClickOrEnterOpensTheEditor();
    void headingSortsByWhatTheGridShows();
    void ctrlFLocatesWithoutChangingTheSelection();
    void statusBarCountsTheSelectedRows();
    void aFailedFetchIsReported();
    void theGroupsWaitForTheRowsFlags();
    void ctrlASelectsEveryRow();
    void closingAsksFirst();
    void fieldSelection();
    void helpAndAbout();
    void statusBarNamesTheServer();
};

void TestMainWindow::layoutAndStatusChoices()
{
    test::TestUi ui;
    MainWindowFixture f;
    // The version text is compared again in helpAndAbout, where the About dialog must show the
    // same string.
    QCOMPARE(f.window->windowTitle(), QStringLiteral("评审版 V1.0 build081014"));
    QCOMPARE(f.child<QPushButton>("btnAddNew")->text(), QStringLiteral("编  辑"));
    QCOMPARE(f.child<QPushButton>("btnSaveOK")->text(), QStringLiteral("确认修改"));
    auto *review = f.child<StatusRadioGroup>("DBrgZGSC");
    QCOMPARE(review->itemCount(), 2);
    // Descending z_bm: 1 first; thirty pixels a button below the title.
    const QList<QAbstractButton *> buttons = review->findChildren<QAbstractButton *>();
    QCOMPARE(buttons.first()->text(), QStringLiteral("资格审查通过"));
    // Two buttons at thirty pixels each put the group at 60 pixels or more.
    QVERIFY(review->height() >= 60);
    for (QAbstractButton *button : buttons)
        QVERIFY(button->isVisible());
    // Checked last, so nothing in building or showing the window raised a message.
    QVERIFY(ui.messages().isEmpty());
}

void TestMainWindow::queryAllShowsEveryRecordAndItsCount()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.queryAll();
    QCOMPARE(f.model()->rowCount(), 5);
    QCOMPARE(f.countText(), QStringLiteral("   目前共有5条记录"));
    // Column 0 is the flag column; its heading is checked below.
    QCOMPARE(f.grid()->columnWidth(0), 60);
    // Every name in GrxxHiddenColumns must be hidden, while a shown field such as the name stays
    // visible.
    for (const QString &hidden : GrxxHiddenColumns())
        QVERIFY(f.grid()->isColumnHidden(f.model()->columnIndex(hidden)));
    QVERIFY(!f.grid()->isColumnHidden(f.model()->columnIndex(QStringLiteral("z_xm"))));
    QCOMPARE(f.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("标志"));
    QVERIFY(ui.messages().isEmpty());
}

void TestMainWindow::dotsOfTheFlagColumn()
{
    test::TestUi ui;
    MainWindowFixture f;
    // All rows get review 1, evaluation 0 and withheld 1; the next line clears all three flags on
    // one row.
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1, z_psbz = 0, z_zkbz = 1"));
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = null, z_psbz = null, z_zkbz = null where rowid = 1"));
    f.queryAll();
    // Grabbed once after the query, and every dot is sampled from this image.
    const QImage image = f.grid()->viewport()->grab().toImage();
    auto dotsOfRow = [&](int row) {
        const QRect cell = f.grid()->visualRect(f.model()->index(row, 0));
        const QRect boxes[3] = {leftDotBox(cell), middleDotBox(cell), rightDotBox(cell)};
        const QColor colours[3] = {reviewColour(), evaluationColour(), withheldColour()};
        QList<bool> dots;
        for (int i = 0; i < 3; ++i)
            dots << (image.pixelColor(boxes[i].center() * image.devicePixelRatio()) == colours[i]);
        return dots;
    };
    const int unset = f.rowOf(f.dir.scalar(QStringLiteral("select z_zjhm from grjbxx00 where rowid = 1")).toString());
    // A dot shows its colour when its flag is not 1. The row of NULLs gives three dots, while 1,
    // 0, 1 gives only the middle one, as the next check shows.
    QCOMPARE(dotsOfRow(unset), QList<bool>({true, true, true}));
    // Any other row works for the second check, so row 0 is used unless it is the NULL row.
    QCOMPARE(dotsOfRow(unset == 0 ? 1 : 0), QList<bool>({false, true, false}));
}

void TestMainWindow::savingFlagsWritesAndRecolours()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1, z_psbz = 1, z_zkbz = 1"));
    f.queryAll();
    f.grid()->setCurrentIndex(f.model()->index(2, 1));
    const QString zjhm = f.model()->zjhm(2);
    // The first button of the evaluation group sets its value to 0; the save below writes it.
    f.child<QAbstractButton>("DBrgZGPS_0")->click();
    f.window->btnSaveOKClick();
    QCOMPARE(f.dir.scalar(QStringLiteral("select z_psbz from grjbxx00 where z_zjhm = '%1'").arg(zjhm)).toInt(), 0);
    // The group whose value is now 0 is drawn in red, and a group still at 1 stays black.
    QCOMPARE(f.child<StatusRadioGroup>("DBrgZGPS")->textColor(), QColor(255, 0, 0));
    QCOMPARE(f.child<StatusRadioGroup>("DBrgZGSC")->textColor(), QColor(Qt::black));
    QVERIFY(ui.messages().isEmpty());

    // Without records the save has nothing to write.
    f.dataModule.CloseAllDataSet();
    f.window->btnSaveOKClick();
    QCOMPARE(ui.last().text, QStringLiteral("更新出错"));
}

void TestMainWindow::movingToAnotherRowWritesAPendingChange()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1, z_psbz = 1, z_zkbz = 1"));
    f.queryAll();
    f.grid()->setCurrentIndex(f.model()->index(1, 1));
    const QString zjhm = f.model()->zjhm(1);
    f.child<QAbstractButton>("DBrgZK_0")->click();
    // A choice alone writes nothing: the stored flag is still 1 until the current row changes.
    QCOMPARE(f.dir.scalar(QStringLiteral("select z_zkbz from grjbxx00 where z_zjhm = '%1'").arg(zjhm)).toInt(), 1);
    f.grid()->setCurrentIndex(f.model()->index(3, 1));
    // Moving to row 3 has written the pending 0 for row 1, and the group now shows row 3's own
    // value.
    QCOMPARE(f.dir.scalar(QStringLiteral("select z_zkbz from grjbxx00 where z_zjhm = '%1'").arg(zjhm)).toInt(), 0);
    QCOMPARE(f.child<StatusRadioGroup>("DBrgZK")->value(), QStringLiteral("1"));
}

void TestMainWindow::deleteAsksAndRemovesExactlyTheSelection()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.queryAll();
    // With nothing selected, the delete still asks, with a count of 0, and a Yes deletes no row.
    f.grid()->clearSelection();
    ui.queueAnswer(MsgAnswer::Yes);
    f.window->btnDeleteClick();
    QCOMPARE(ui.last().text, QStringLiteral("确认要删除当前0条记录？"));
    QCOMPARE(ui.last().caption, QStringLiteral("选择"));
    QCOMPARE(f.dir.scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), 5);

    // Identity numbers are read before the delete, because the remaining rows move up afterwards.
    const QString first = f.model()->zjhm(1);
    const QString second = f.model()->zjhm(3);
    f.grid()->selectRow(1);
    f.grid()->selectionModel()->select(f.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A No leaves all five records.
    ui.queueAnswer(MsgAnswer::No);
    f.window->btnDeleteClick();
    QCOMPARE(ui.last().text, QStringLiteral("确认要删除当前2条记录？"));
    QCOMPARE(f.dir.scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), 5);

    ui.queueAnswer(MsgAnswer::Yes);
    f.window->btnDeleteClick();
    QCOMPARE(f.dir.scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), 3);
    QCOMPARE(
        f.dir.scalar(QStringLiteral("select count(*) from grjbxx00 where z_zjhm in ('%1', '%2')").arg(first, second))
            .toInt(),
        0);
    // The model and the count label both follow the deletion.
    QCOMPARE(f.model()->rowCount(), 3);
    QCOMPARE(f.countText(), QStringLiteral("   目前共有3条记录"));
}

void TestMainWindow::recordCountStaysWhenAMenuOpens()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.queryAll();
    // What a menu sends as the pointer passes over its items.
    QStatusTipEvent passing(QString{});
    QApplication::sendEvent(f.window.get(), &passing);
    QCOMPARE(f.countText(), QStringLiteral("   目前共有5条记录"));
    QMenu *file = f.window->menuBar()->actions().first()->menu();
    // The label must also survive an open menu and a temporary status message.
    file->popup(f.window->mapToGlobal(QPoint(10, 10)));
    QTest::mouseMove(file, file->actionGeometry(file->actions().first()).center());
    f.window->statusBar()->showMessage(QStringLiteral("一条提示"));
    QCOMPARE(f.countText(), QStringLiteral("   目前共有5条记录"));
    file->close();
}

void TestMainWindow::afterADeleteTheGroupsFollowTheNewCurrentRow()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1, z_psbz = 1, z_zkbz = 1"));
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 0, z_psbz = 0, z_zkbz = 0 where rowid = 2"));
    f.queryAll();
    // kept is the grid row of the record whose flags are all 0; every other record has 1, 1, 1.
    const int kept = f.rowOf(f.dir.scalar(QStringLiteral("select z_zjhm from grjbxx00 where rowid = 2")).toString());
    // The row above the one with other flags goes, and that one moves up.
    QVERIFY(kept > 0);
    f.grid()->selectRow(kept - 1);
    QCOMPARE(f.groupValues(), QStringLiteral("111"));
    ui.queueAnswer(MsgAnswer::Yes);
    f.window->btnDeleteClick();
    // Read after the delete, so current is the person who moved up into the deleted row's place.
    const QString current = f.model()->zjhm(f.grid()->currentIndex().row());
    // The groups show the new current row's 000, not the deleted row's 111.
    QCOMPARE(f.groupValues(), QStringLiteral("000"));
    QCOMPARE(f.flagsOf(current), QStringLiteral("000"));

    // A choice made now is the current person's, and is saved.
    f.child<QAbstractButton>("DBrgZGSC_1")->click();
    f.window->btnSaveOKClick();
    QCOMPARE(f.flagsOf(current), QStringLiteral("100"));
    // The delete confirmation is the only message; the save must add none.
    QVERIFY2(ui.messages().size() == 1, qPrintable(ui.texts().join(u'|')));

    // Without rows, the groups show nothing and take no choice.
    f.grid()->setFocus();
    QTest::keyClick(f.grid(), Qt::Key_A, Qt::ControlModifier);
    ui.queueAnswer(MsgAnswer::Yes);
    // Ctrl+A followed by a confirmed delete empties the grid.
    f.window->btnDeleteClick();
    QCOMPARE(f.model()->rowCount(), 0);
    QCOMPARE(f.groupValues(), QString());
    // With no rows the groups are disabled, so a click cannot record a choice.
    QVERIFY(!f.child<StatusRadioGroup>("DBrgZGSC")->isEnabled());
    QCOMPARE(f.countText(), QStringLiteral("   目前共有0条记录"));
}

void TestMainWindow::doubleClickOrEnterOpensTheEditor_data()
{
    QTest::addColumn<bool>("doubleClick");
    // One run per way of opening the editor.
    QTest::newRow("double-click") << true;
    QTest::newRow("Enter") << false;
}

void TestMainWindow::doubleClickOrEnterOpensTheEditor()
{
    QFETCH(bool, doubleClick);
    test::TestUi ui;
    MainWindowFixture f;
    f.queryAll();
    const QModelIndex cell = f.model()->index(3, 1);
    f.grid()->setCurrentIndex(cell);
    QString shown;
    // The dialog is inspected while it is open; the identity number it shows is compared after it
    // closes.
    QVERIFY(test::driveModal(
        [&]() {
            if (doubleClick) {
                const QPoint at = f.grid()->visualRect(cell).center();
                QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, at);
            } else {
                f.grid()->setFocus();
                QTest::keyClick(f.grid(), Qt::Key_Return);
            }
        },
        [&](QDialog *editor) {
            QCOMPARE(editor->objectName(), QStringLiteral("frmGrxx"));
            shown = editor->findChild<QLineEdit *>(QStringLiteral("edtZJHM"))->text();
        }));
    QCOMPARE(shown, f.model()->zjhm(3));
}

void TestMainWindow::headingSortsByWhatTheGridShows()
{
    test::TestUi ui;
    MainWindowFixture f;
    const char *names[] = {"张三", "李四", "王五", "安六", "赵七"};
    // Codes 1, 2 and 3 are the three nations named in the comment.
    const int nations[] = {1, 2, 3, 1, 3}; // 汉族, 蒙古族, 回族
    for (int i = 0; i < 5; ++i)
        f.dir.exec(QStringLiteral("update grjbxx00 set z_xm = '%1', z_mz = %2 where rowid = %3")
                       .arg(QString::fromUtf8(names[i]))
                       .arg(nations[i])
                       .arg(i + 1));
    f.queryAll();
    const QString wang = f.dir.scalar(QStringLiteral("select z_zjhm from grjbxx00 where rowid = 3")).toString();
    // Wang Wu is selected before sorting so the test can check that he stays current.
    f.grid()->selectRow(f.rowOf(wang));

    // Names in pinyin order, not in the order of their code points.
    f.clickHeading("z_xm");
    // In pinyin order, An, Li, Wang, Zhang, Zhao; a second click on the same heading reverses it.
    QCOMPARE(f.column("z_xm"), QStringList({"安六", "李四", "王五", "张三", "赵七"}));
    f.clickHeading("z_xm");
    QCOMPARE(f.column("z_xm"), QStringList({"赵七", "张三", "王五", "李四", "安六"}));
    // A coded column orders by the name it shows, not by its code.
    f.clickHeading("z_mz");
    // Sorted by shown name, Han, Hui, Menggu, so code 3 comes before code 2.
    QCOMPARE(f.column("z_mz"), QStringList({"汉族", "汉族", "回族", "回族", "蒙古族"}));
    QCOMPARE(f.grid()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // The current person stays current, and a flag chosen is theirs.
    QCOMPARE(f.model()->zjhm(f.grid()->currentIndex().row()), wang);
    // The selection is also just the current row, so the click below applies to the right person.
    QCOMPARE(f.grid()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(f.grid()->selectionModel()->selectedRows().first().row(), f.grid()->currentIndex().row());
    f.child<QAbstractButton>("DBrgZK_0")->click();
    f.window->btnSaveOKClick();
    QCOMPARE(f.dir.scalar(QStringLiteral("select z_zkbz from grjbxx00 where z_zjhm = '%1'").arg(wang)).toInt(), 0);

    // The order holds when the records are read again.
    f.queryAll();
    QCOMPARE(f.column("z_mz"), QStringList({"汉族", "汉族", "回族", "回族", "蒙古族"}));
    QCOMPARE(f.grid()->horizontalHeader()->sortIndicatorSection(), f.model()->columnIndex(QStringLiteral("z_mz")));
    QCOMPARE(f.countText(), QStringLiteral("   目前共有5条记录"));
    QVERIFY(ui.messages().isEmpty());
}

void TestMainWindow::ctrlFLocatesWithoutChangingTheSelection()
{
    test::TestUi ui;
    MainWindowFixture f;
    // Rows with rowid 2 and 5 share one name, so the locator has two matches to step through.
    f.dir.exec(QStringLiteral("update grjbxx00 set z_xm = '李四' where rowid in (2, 5)"));
    f.queryAll();
    f.grid()->selectRow(0);
    f.grid()->selectionModel()->select(f.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QModelIndexList selected = f.grid()->selectionModel()->selectedRows();
    // Moving the current row to 4 may reset the selection, so the two saved rows are selected
    // again below.
    f.grid()->setCurrentIndex(f.model()->index(4, 1));
    f.grid()->selectionModel()->select(selected.first(),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    f.grid()->selectionModel()->select(selected.last(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QModelIndexList before = f.grid()->selectionModel()->selectedRows();
    QCOMPARE(before.size(), 2);

    // The window must be active for the locator's hasFocus check and the typed keys to work.
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.grid()->setFocus();
    QTest::keyClick(f.grid(), Qt::Key_F, Qt::ControlModifier);
    auto *edit = f.child<QLineEdit>("edtLocate");
    QVERIFY(edit->isVisible());
    QVERIFY(edit->hasFocus());
    type(edit, QStringLiteral("李四"));
    QTest::keyClick(edit, Qt::Key_Return);
    const int first = f.grid()->currentIndex().row();
    // Column 1 holds the name; each Return moves to the next match.
    QCOMPARE(f.model()->index(first, 1).data().toString(), QStringLiteral("李四"));
    QTest::keyClick(edit, Qt::Key_Return);
    const int second = f.grid()->currentIndex().row();
    QVERIFY(second != first);
    QCOMPARE(f.model()->index(second, 1).data().toString(), QStringLiteral("李四"));
    // Locating moves only the current row; the two selected rows are unchanged.
    QCOMPARE(f.grid()->selectionModel()->selectedRows(), before);

    // By identity number; the groups follow the row found.
    edit->setText(f.model()->zjhm(2));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f.grid()->currentIndex().row(), 2);
    QCOMPARE(f.grid()->selectionModel()->selectedRows(), before);
    QVERIFY(!f.child<QLabel>("lblLocateNotFound")->isVisible());

    edit->setText(QStringLiteral("没有此人"));
    QTest::keyClick(edit, Qt::Key_Return);
    // A failed search leaves the current row where it was and shows the not-found label.
    QCOMPARE(f.grid()->currentIndex().row(), 2);
    QVERIFY(f.child<QLabel>("lblLocateNotFound")->isVisible());
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->isVisible());
    QVERIFY(ui.messages().isEmpty());
}

void TestMainWindow::statusBarCountsTheSelectedRows()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.queryAll();
    auto *selected = f.child<QLabel>("lblSelectedCount");
    QVERIFY(selected);
    f.grid()->selectRow(1);
    f.grid()->selectionModel()->select(f.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The selection label counts selected rows, 2 here and 5 after Ctrl+A.
    QCOMPARE(selected->text().trimmed(), QStringLiteral("已选中2条记录"));
    f.grid()->setFocus();
    QTest::keyClick(f.grid(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(selected->text().contains(QStringLiteral("已选中5条记录")));
    // A menu passing over it leaves it too.
    f.window->statusBar()->showMessage(QStringLiteral("一条提示"));
    // A status message, as a menu shows, does not hide this label.
    QVERIFY(selected->isVisible());
}

void TestMainWindow::aFailedFetchIsReported()
{
    test::TestUi ui;
    // Three hundred records, so the rows near the bottom are not read by the first query.
    MainWindowFixture f(300);
    f.queryAll();
    // The rows beyond the first page can no longer be read.
    f.dir.exec(QStringLiteral("drop table T_DM_GRJBXX00_XB"));
    // Scrolling and grabbing paint the bottom rows, which makes the model read them from the
    // dropped table.
    f.grid()->scrollToBottom();
    f.grid()->viewport()->grab();
    const QString message = QStringLiteral("打开个人基本情况信息时出错，请重新启动程序！");
    // Waits until the error has been shown, and requires it exactly once.
    QTRY_COMPARE(ui.texts(), QStringList{message});
    // A row that could not be read shows the model's failure text.
    QCOMPARE(f.model()->index(299, 1).data().toString(), GrxxQueryModel::failedText());
    // Once, however many rows fail.
    f.grid()->scrollTo(f.model()->index(270, 1));
    f.grid()->viewport()->grab();
    QTest::qWait(50);
    QCOMPARE(ui.texts(), QStringList{message});
    // Row 0, read before the drop, still shows the trimmed name from the database.
    QCOMPARE(f.model()->index(0, 1).data().toString(), f.dir
                                                           .scalar(QStringLiteral("select trim(z_xm) from grjbxx00 "
                                                                                  "where z_zjhm = '%1'")
                                                                       .arg(f.model()->zjhm(0)))
                                                           .toString());
}

void TestMainWindow::theGroupsWaitForTheRowsFlags()
{
    test::TestUi ui;
    MainWindowFixture f(300);
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1, z_psbz = 1, z_zkbz = 1"));
    // Only one record has a different evaluation flag, so a group showing a wrong row's values
    // would differ from it.
    f.dir.exec(QStringLiteral("update grjbxx00 set z_psbz = 0 where rowid = 300"));
    f.queryAll();
    f.grid()->setFocus();
    // Ctrl+End jumps to row 299, which the first query has not read.
    QTest::keyClick(f.grid(), Qt::Key_End, Qt::ControlModifier);
    const int last = f.grid()->currentIndex().row();
    QCOMPARE(last, 299);
    // The groups stay disabled until that row's flags are read, so the test waits for them to
    // enable.
    QTRY_VERIFY(f.child<StatusRadioGroup>("DBrgZGPS")->isEnabled());
    // Apostrophes are stripped because quote() wraps text flags in them.
    QCOMPARE(f.groupValues(), f.flagsOf(f.model()->zjhm(last)).remove(u'\''));
    // 确认修改 writes what the row holds.
    f.window->btnSaveOKClick();
    // Saving writes back exactly what the groups show, leaving the stored flags as they were.
    QCOMPARE(f.flagsOf(f.model()->zjhm(last)).remove(u'\''), f.groupValues());
    QVERIFY(ui.messages().isEmpty());
}

void TestMainWindow::ctrlASelectsEveryRow()
{
    test::TestUi ui;
    MainWindowFixture f;
    f.queryAll();
    f.grid()->setFocus();
    QTest::keyClick(f.grid(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.grid()->selectionModel()->selectedRows().size(), 5);
    // Selecting every row leaves the current row at the top.
    QCOMPARE(f.grid()->currentIndex().row(), 0);
    ui.queueAnswer(MsgAnswer::No);
    f.window->btnDeleteClick();
    // The No keeps the records; only the prompt's count is checked.
    QCOMPARE(ui.last().text, QStringLiteral("确认要删除当前5条记录？"));
}

void TestMainWindow::closingAsksFirst()
{
    test::TestUi ui;
    MainWindowFixture f;
    ui.queueAnswer(MsgAnswer::No);
    // A No to the exit question makes close() return false and keeps the window open.
    QVERIFY(!f.window->close());
    QVERIFY(f.window->isVisible());
    QCOMPARE(ui.last().text, QStringLiteral("是否确认要退出程序"));
    QCOMPARE(ui.last().caption, QStringLiteral("选择"));
    QCOMPARE(ui.last().buttons, MsgButtons::YesNo);
    ui.queueAnswer(MsgAnswer::Yes);
    // The second answer, Yes, lets the window close.
    QVERIFY(f.window->close());
}

void TestMainWindow::fieldSelection()
{
    test::TestUi ui;
    MainWindowFixture f;
    // Before any query there is nothing to choose from, so only a warning is shown.
    f.window->btnFieldSelectionClick();
    QCOMPARE(ui.last().text, QStringLiteral("请先查询定制，返回数据后在进行显示选择"));
    QCOMPARE(ui.last().icon, MsgIcon::Warning);

    f.queryAll();
    const int name = f.model()->columnIndex(QStringLiteral("z_xm"));
    QVERIFY(test::driveModal([&]() { f.window->btnFieldSelectionClick(); },
                             [&](QDialog *dialog) {
                                 auto *list = dialog->findChild<QListWidget *>(QStringLiteral("chklbField"));
                                 // One entry per model column, in column order, so the name
                                 // field's column index is also its item index.
                                 QCOMPARE(list->count(), 41);
                                 QCOMPARE(list->item(0)->text(), QStringLiteral("标志"));
                                 list->item(name)->setCheckState(Qt::Unchecked);
                                 dialog->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
                             }));
    // Only the unchecked column is hidden; its neighbour stays visible.
    QVERIFY(f.grid()->isColumnHidden(name));
    QVERIFY(!f.grid()->isColumnHidden(name + 1));
    // Closing by the frame changes nothing.
    QVERIFY(test::driveModal([&]() { f.window->btnFieldSelectionClick(); }, [](QDialog *dialog) { dialog->reject(); }));
    QVERIFY(f.grid()->isColumnHidden(name));
    // A new query shows all fields again, so the column choice does not outlast it.
    f.queryAll();
    QVERIFY(!f.grid()->isColumnHidden(name));
}

void TestMainWindow::helpAndAbout()
{
    test::TestUi ui;
    // Records the documents the window asks to open, so the help file can be checked without
    // opening it.
    test::TestDocumentOpener opener;
    MainWindowFixture f;
    f.window->action(QStringLiteral("acHelp"))->trigger();
    QCOMPARE(opener.opened(), QStringList{f.dir.file(QStringLiteral("qorn.chm"))});
    QString version;
    QVERIFY(test::driveModal(
        [&]() { f.window->mmAboutClick(); },
        [&](QDialog *about) { version = about->findChild<QLabel *>(QStringLiteral("lblVersion"))->text(); }));
    // The About dialog shows the same version as the window title.
    QCOMPARE(version, QStringLiteral("评审版 V1.0 build081014"));
    for (QAction *a : f.window->findChildren<QAction *>())
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
}

// Nothing changes for an office without a server; with one configured, the
// status bar names it.
void TestMainWindow::statusBarNamesTheServer()
{
    test::TestAppDir dir(1);
    {
        TfrmMain window(dir.programFile());
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("lblDatabase")));
    }
    QFile conf(dir.file(QStringLiteral("data/server.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // No port is written, and the label below reports 5432.
    conf.write("host=/tmp\ndbname=kvam\nuser=clerk\n");
    conf.close();
    TfrmMain window(dir.programFile());
    const auto *label = window.findChild<QLabel *>(QStringLiteral("lblDatabase"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("数据库：服务器 /tmp:5432/kvam（clerk）"));
}

// Creates the application object and runs every private slot in order.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
