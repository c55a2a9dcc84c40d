/*
 * Tests the applicants' grid model on a fresh 700-record directory in each test. Rows outside
 * those loaded on opening show a placeholder until a background fetch answers. A stale answer from
 * before a reopening or a write does not overwrite the row. A failed fetch marks the row and is
 * signalled once. A delete emits one removal per contiguous range without a reset. A sort keeps
 * persistent indexes and the chosen column, and the finder matches a number or a name, wrapping
 * round. The fixture's tester checks every signal the model emits.
 */
#include "app/untGlobal.h"
#include "data/GrxxQueryModel.h"
#include "data/untDataM.h"
#include "platform/GbkText.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace kvam;

// The grid's model on 700 applicants (three pages), opened with every record
// as the main window opens it, and watched by the model tester.
struct ModelFixture {
    // Collects what would be shown to the user, so tests can check that nothing was.
    test::TestUi ui;
    // With 700 applicants, row 600 lies outside the rows held right after opening, as the first
    // test checks.
    test::TestAppDir dir{700};
    TDataM dm;
    GrxxQueryModel *model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

    ModelFixture()
    {
        // The data module is created before the condition is written, and ' 1=1 ' matches every
        // record, so OpenGrxxTable later lists all 700.
        dm.DataModuleCreate();
        dir.writeCondition({QStringLiteral(" 1=1 ")});
        // The fixture only points at the model; it never deletes it.
        model = dm.qryGrxx();
        // In QtTest mode any breach of the model contract fails the running test function.
        tester =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Lets tests address columns by field name rather than by position.
    int column(const char *name) const { return model->columnIndex(QString::fromLatin1(name)); }
    // Reads the display text, which is what the grid paints, including the placeholder and failure
    // texts.
    QString shown(int row, const char *name) const { return model->index(row, column(name)).data().toString(); }
    // Reads the name straight from the database, trimmed, as the reference for the name the model
    // shows.
    QString nameOf(const QString &zjhm)
    {
        return dir.scalar(QStringLiteral("select trim(z_xm) from grjbxx00 where z_zjhm = '%1'").arg(zjhm)).toString();
    }
};

class TestGrxxQueryModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsBeyondTheFirstPageArriveLater();
    void aResultOfAReplacedQueryIsDropped();
    void aRowWrittenWhileFetchedShowsTheWrite();
    void aFailedFetchIsReportedOnceAndShown();
    void deleteRemovesEachRangeAndKeepsTheView();
    void sortOrdersByTheShownTextAndKeepsRows();
    void findRowByNumberOrName();
};

// Row 0 is loaded at once. Reading row 600 starts a fetch and gives the placeholder, state
// Fetching and an invalid value(). Once the answer arrives, a dataChanged covering row 600 has
// been emitted and the state is Held.
void TestGrxxQueryModel::rowsBeyondTheFirstPageArriveLater()
{
    ModelFixture f;
    QVERIFY(f.dm.OpenGrxxTable());
    QVERIFY(f.model->isRowLoaded(0));
    QCOMPARE(f.shown(0, "z_xm"), f.nameOf(f.model->zjhm(0)));
    QSignalSpy changed(f.model, &QAbstractItemModel::dataChanged);
    QCOMPARE(f.shown(600, "z_xm"), GrxxQueryModel::placeholder());
    QCOMPARE(f.model->index(600, 1).data(GrxxQueryModel::RowStateRole).value<GrxxQueryModel::RowState>(),
             GrxxQueryModel::RowState::Fetching);
    QVERIFY(!f.model->value(600, 1).isValid());
    QTRY_VERIFY(f.model->isRowLoaded(600));
    QCOMPARE(f.shown(600, "z_xm"), f.nameOf(f.model->zjhm(600)));
    QCOMPARE(f.model->index(600, 1).data(GrxxQueryModel::RowStateRole).value<GrxxQueryModel::RowState>(),
             GrxxQueryModel::RowState::Held);
    // Any emitted range that spans row 600 passes, so one signal for a whole block of rows is
    // accepted too.
    QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &signal) {
        return signal.at(0).toModelIndex().row() <= 600 && signal.at(1).toModelIndex().row() >= 600;
    }));
    QVERIFY(f.ui.messages().isEmpty());
}

// Row 600's fetch reads the old name. The row is then renamed and the table reopened. The old
// answer, delivered by processEvents, must not stay on the row, which ends up showing the new
// name.
void TestGrxxQueryModel::aResultOfAReplacedQueryIsDropped()
{
    ModelFixture f;
    QVERIFY(f.dm.OpenGrxxTable());
    const QString zjhm = f.model->zjhm(600);
    QCOMPARE(f.shown(600, "z_xm"), GrxxQueryModel::placeholder());
    // The fetch reads the row as it was; its answer waits for the event loop.
    QTest::qSleep(200);
    f.dir.exec(QStringLiteral("update grjbxx00 set z_xm = '换了名字' where z_zjhm = '%1'").arg(zjhm));
    QVERIFY(f.dm.OpenGrxxTable());
    // The reopened list has the same order, so row 600 is still the same applicant.
    QCOMPARE(f.model->zjhm(600), zjhm);
    // The old answer comes in before the row is asked for again.
    QCoreApplication::processEvents();
    QTRY_COMPARE(f.shown(600, "z_xm"), QStringLiteral("换了名字"));
}

// Setting z_shbz to 1 first makes setFlags' "0" a visible change. The write lands after the fetch
// has read the row, yet the loaded row shows the write, and the empty last argument leaves z_zkbz
// null.
void TestGrxxQueryModel::aRowWrittenWhileFetchedShowsTheWrite()
{
    ModelFixture f;
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1"));
    QVERIFY(f.dm.OpenGrxxTable());
    QCOMPARE(f.shown(600, "z_xm"), GrxxQueryModel::placeholder());
    QTest::qSleep(200);
    QVERIFY(f.model->setFlags(600, QStringLiteral("0"), QStringLiteral("1"), QString()));
    QTRY_COMPARE(f.shown(600, "z_xm"), f.nameOf(f.model->zjhm(600)));
    QCOMPARE(f.model->value(600, f.column("z_shbz")).toInt(), 0);
    QVERIFY(f.model->value(600, f.column("z_zkbz")).isNull());
}

// Dropping the code table after opening makes later fetches fail. Rows 300 and 600 then show
// failedText in every column, with state Failed.
void TestGrxxQueryModel::aFailedFetchIsReportedOnceAndShown()
{
    ModelFixture f;
    QVERIFY(f.dm.OpenGrxxTable());
    QSignalSpy failed(f.model, &GrxxQueryModel::fetchFailed);
    f.dir.exec(QStringLiteral("drop table T_DM_GRJBXX00_XB"));
    QCOMPARE(f.shown(300, "z_xm"), GrxxQueryModel::placeholder());
    QTRY_COMPARE(f.shown(300, "z_xm"), GrxxQueryModel::failedText());
    QCOMPARE(f.shown(300, "z_zjhm"), GrxxQueryModel::failedText());
    QCOMPARE(f.model->index(300, 1).data(GrxxQueryModel::RowStateRole).value<GrxxQueryModel::RowState>(),
             GrxxQueryModel::RowState::Failed);
    QTRY_COMPARE(f.shown(600, "z_xm"), GrxxQueryModel::failedText());
    // Both rows failed, yet the signal is expected once, and its message names the dropped table.
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("T_DM_GRJBXX00_XB")));
    // Rows fetched before stay as they were.
    QCOMPARE(f.shown(0, "z_xm"), f.nameOf(f.model->zjhm(0)));
}

// Rows 10, 650, 12, 20 and 11 are given out of order. Removals come highest first as 650, then 20,
// then 10–12, so each removal leaves the rows of later ones unshifted.
void TestGrxxQueryModel::deleteRemovesEachRangeAndKeepsTheView()
{
    ModelFixture f;
    QVERIFY(f.dm.OpenGrxxTable());
    QTableView view;
    view.setModel(f.model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Scrolling to row 400 gives a nonzero position that must survive the delete.
    view.scrollTo(f.model->index(400, 1), QAbstractItemView::PositionAtTop);
    const int scrolled = view.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    view.selectionModel()->select(f.model->index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(f.model->index(300, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString five = f.model->zjhm(5);
    const QString threeHundred = f.model->zjhm(300);
    // Row 11 is among those deleted, and its number is looked up in the database afterwards.
    const QString gone = f.model->zjhm(11);

    QSignalSpy removed(f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(f.model, &QAbstractItemModel::modelReset);
    QVERIFY(f.model->deleteRows({10, 650, 12, 20, 11}));
    QList<QPair<int, int>> ranges;
    // rowsRemoved carries (parent, first, last), so arguments 1 and 2 give each range.
    for (const QList<QVariant> &signal : removed)
        ranges.append({signal.at(1).toInt(), signal.at(2).toInt()});
    QCOMPARE(ranges, (QList<QPair<int, int>>{{650, 650}, {20, 20}, {10, 12}}));
    QCOMPARE(reset.size(), 0);
    // 700 minus the 5 deleted rows.
    QCOMPARE(f.model->rowCount(), 695);
    QCOMPARE(view.verticalScrollBar()->value(), scrolled);
    QStringList selected;
    for (const QModelIndex &index : view.selectionModel()->selectedRows())
        selected << f.model->zjhm(index.row());
    // The selection follows the applicants. Row 300 is now row 296, since four deleted rows lay
    // above it.
    QCOMPARE(selected, QStringList({five, threeHundred}));
    QCOMPARE(f.dir.scalar(QStringLiteral("select count(*) from grjbxx00 where z_zjhm = '%1'").arg(gone)).toInt(), 0);
    QCOMPARE(f.dir.scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), 695);
}

// Sorting by z_gzdw keeps a persistent index on the same applicant and column. The column persists
// across a reopening. A sort after a row was added elsewhere resets the model, and a bad column
// changes nothing.
void TestGrxxQueryModel::sortOrdersByTheShownTextAndKeepsRows()
{
    ModelFixture f;
    QVERIFY(f.dm.OpenGrxxTable());
    const QPersistentModelIndex person(f.model->index(600, 3));
    const QString zjhm = f.model->zjhm(600);
    QVERIFY(f.model->sortBy(f.column("z_gzdw"), Qt::AscendingOrder));
    QCOMPARE(f.model->zjhm(person.row()), zjhm);
    QCOMPARE(person.column(), 3);
    // Loads every row so the order check compares real text instead of placeholders.
    QVERIFY(f.model->loadRows(0, f.model->rowCount() - 1));
    // The unit's name in GBK order (pinyin for the common characters), ties
    // by identity number.
    for (int row = 1; row < f.model->rowCount(); ++row) {
        // GBK bytes are compared because that is the order the model is expected to produce.
        const QByteArray before = toGbk(f.shown(row - 1, "z_gzdw"));
        const QByteArray after = toGbk(f.shown(row, "z_gzdw"));
        QVERIFY2(before < after || (before == after && f.model->zjhm(row - 1) < f.model->zjhm(row)),
                 qPrintable(QString::number(row)));
    }

    // The order lasts for the next opening, and the flag column orders by
    // the dots a row shows.
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = 1, z_psbz = 1, z_zkbz = 1"));
    f.dir.exec(QStringLiteral("update grjbxx00 set z_psbz = 0 where rowid = 7"));
    f.dir.exec(QStringLiteral("update grjbxx00 set z_shbz = null where rowid = 9"));
    // The reopening keeps z_gzdw as the sort column.
    QVERIFY(f.dm.OpenGrxxTable());
    QCOMPARE(f.model->sortColumn(), f.column("z_gzdw"));
    // Only rowid 9 lacks z_shbz and only rowid 7 lacks z_psbz; descending puts rowid 9 first, then
    // rowid 7.
    QVERIFY(f.model->sortBy(0, Qt::DescendingOrder));
    QCOMPARE(f.model->zjhm(0), f.dir.scalar(QStringLiteral("select z_zjhm from grjbxx00 where rowid = 9")).toString());
    QCOMPARE(f.model->zjhm(1), f.dir.scalar(QStringLiteral("select z_zjhm from grjbxx00 where rowid = 7")).toString());

    // Rows added by someone else since: the model is read anew.
    f.dir.exec(QStringLiteral("insert into grjbxx00 (z_zjhm, z_xm) values ('NEW-1', '新人')"));
    // The row was inserted after opening; the sort must reset and show 701 rows.
    QSignalSpy reset(f.model, &QAbstractItemModel::modelReset);
    QVERIFY(f.model->sortBy(f.column("z_xm"), Qt::AscendingOrder));
    QCOMPARE(reset.size(), 1);
    QCOMPARE(f.model->rowCount(), 701);

    QString error;
    // Column 99 is out of range, so the call fails with a message and leaves the previous sort
    // column.
    QVERIFY(!f.model->sortBy(99, Qt::AscendingOrder, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(f.model->sortColumn(), f.column("z_xm"));
}

// findRow trims the text and matches a name or a number, ignoring the check letter's case. It
// searches from the given row and wraps to the top. Searching from 651 for row 650's number wraps
// round to 650; unknown or empty text gives -1.
void TestGrxxQueryModel::findRowByNumberOrName()
{
    ModelFixture f;
    // Gives two records the same name, so the second search must skip to the later one.
    f.dir.exec(QStringLiteral("update grjbxx00 set z_xm = '同名人' where rowid in (10, 400)"));
    f.dir.exec(QStringLiteral("update grjbxx00 set z_zjhm = '11010519491231002X' where rowid = 500"));
    QVERIFY(f.dm.OpenGrxxTable());
    // Maps a database rowid to the model's row through the identity number, because the model's
    // order need not follow rowid.
    auto rowOfRowid = [&](int rowid) {
        const QString zjhm =
            f.dir.scalar(QStringLiteral("select z_zjhm from grjbxx00 where rowid = %1").arg(rowid)).toString();
        for (int row = 0; row < f.model->rowCount(); ++row) {
            if (f.model->zjhm(row) == zjhm)
                return row;
        }
        return -1;
    };
    const int a = rowOfRowid(10);
    const int b = rowOfRowid(400);
    QVERIFY(a < b);
    QCOMPARE(f.model->findRow(QStringLiteral(" 同名人 "), 0), a);
    QCOMPARE(f.model->findRow(QStringLiteral("同名人"), a + 1), b);
    // Round to the top again.
    QCOMPARE(f.model->findRow(QStringLiteral("同名人"), b + 1), a);
    // The check letter as typed in lower case.
    QCOMPARE(f.model->findRow(QStringLiteral("11010519491231002x"), 0), rowOfRowid(500));
    QCOMPARE(f.model->findRow(f.model->zjhm(650), 651), 650);
    QCOMPARE(f.model->findRow(QStringLiteral("没有此人"), 0), -1);
    QCOMPARE(f.model->findRow(QString(), 0), -1);
}

QTEST_MAIN(TestGrxxQueryModel)
#include "tst_grxxquerymodel.moc"
