/*
 * Tests drive the two summary report windows, TfrmReport and TfrmReport2, from outside. Each test
 * finds widgets by object name, picks a statistic in cbbList, runs the query, and checks the
 * result, the grid, the chart, the spreadsheet export and the window placement. One sample
 * directory, built in initTestCase, supplies the database to every test. Each test creates a
 * test::TestUi, which records the messages shown and gives out the answers queued before them.
 * Export tests install a recording progress display with setProgressDisplay and put the previous
 * one back once the export has returned.
 */
#include "app/Progress.h"
#include "app/gui/ApplicationSetup.h"
#include "reports/SummaryChart.h"
#include "reports/gui/untReport.h"
#include "support/CodeTables.h"
#include "support/DesktopPlacement.h"
#include "support/OfficeReading.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QHorizontalStackedBarSeries>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace kvam;

// Slots run in declaration order. aConfirmedUnitIsCountedAndEachFormKeepsItsOwn relies on the unit
// that its first window stores still being there when a second window of the same class opens.
class TestReportForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noStatisticChosenChangesNothing();
    void aConfirmedUnitIsCountedAndEachFormKeepsItsOwn();
    void chartDrawsEachQueryBesideTheGrid();
    void exportWritesTitleHeadingsAndRows();
    void exportStopsWhenCancelIsConfirmed();
    void opensCentredWithEveryColumnInSight();

private:
    // Types a unit code into edtGZDW and presses Return, answering Yes to the question that the
    // key press raises.
    static void enterUnit(SummaryReportForm &form, test::TestUi &ui, const QString &code);
    // Built once with 300 as its argument. That is also the unfiltered grand total that
    // TfrmReport2 is expected to report.
    std::unique_ptr<test::TestAppDir> m_dir;
    QSqlDatabase m_db;
};

void TestReportForms::initTestCase()
{
    // A single directory for the whole class: later tests see whatever the earlier ones left in
    // it.
    m_dir = std::make_unique<test::TestAppDir>(300);
    QVERIFY(m_dir->isValid());
    m_db = m_dir->db();
    // The code tables must be loaded before any form opens, so that unit codes and flags resolve
    // to names in edits, grids and chart labels.
    QVERIFY(test::loadCodeTables(m_db));
}

void TestReportForms::enterUnit(SummaryReportForm &form, test::TestUi &ui, const QString &code)
{
    auto *edit = form.findChild<QLineEdit *>(QStringLiteral("edtGZDW"));
    edit->setFocus();
    edit->setText(code);
    // The Yes answer is queued before the key click because the confirmation is asked during the
    // key press, and it needs an answer waiting.
    ui.queueAnswer(MsgAnswer::Yes);
    QTest::keyClick(edit, Qt::Key_Return);
}

// With no statistic selected (index -1), a query leaves the result empty and shows nothing. The
// two window classes also offer different first statistics in their lists.
void TestReportForms::noStatisticChosenChangesNothing()
{
    test::TestUi ui;
    TfrmReport form(m_db);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("报表统计"));
    auto *list = form.findChild<QComboBox *>(QStringLiteral("cbbList"));
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->itemText(0), QStringLiteral("按单位按申报级别统计评审通过人数"));
    // The button is clicked rather than btnQueryClick called, so the clicked-signal connection is
    // exercised as well.
    form.findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
    QVERIFY(form.result().isEmpty());
    QVERIFY(ui.messages().isEmpty());
    TfrmReport2 second(m_db);
    QCOMPARE(second.findChild<QComboBox *>(QStringLiteral("cbbList"))->itemText(0),
             QStringLiteral("按单位按申报级别统计资格审查通过人数"));
}

// After a unit is confirmed, its name replaces the code in the edit and the query counts only its
// records. The unit survives into a new TfrmReport, while TfrmReport2 stays unfiltered.
void TestReportForms::aConfirmedUnitIsCountedAndEachFormKeepsItsOwn()
{
    test::TestUi ui;
    const QString unit = QStringLiteral("1101000000000000");
    {
        TfrmReport form(m_db);
        form.show();
        enterUnit(form, ui, unit);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("edtGZDW"))->text(), QStringLiteral("省教育厅"));
        form.findChild<QComboBox *>(QStringLiteral("cbbList"))->setCurrentIndex(0);
        form.btnQueryClick();
        const SummaryResult &result = form.result();
        // At least one group row comes before the trailing total row.
        QVERIFY(result.rows.size() >= 2);
        QCOMPARE(result.rows.last().at(0).toString(), QStringLiteral("合计"));
        // The total row's last cell must equal an independent count of records whose first-level
        // unit is the entered code.
        QCOMPARE(
            result.rows.last().last().toInt(),
            m_dir->scalar(QStringLiteral("select count(*) from grjbxx00 where z_yijzgbm = '%1'").arg(unit)).toInt());
        auto *grid = form.findChild<QTableView *>(QStringLiteral("DBGridReport"));
        // The grid shows every result row, including the total.
        QCOMPARE(grid->model()->rowCount(), result.rows.size());
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("下辖单位名称"));
    }
    // Reopened, the window keeps its unit; the other window has none of it.
    TfrmReport again(m_db);
    again.findChild<QComboBox *>(QStringLiteral("cbbList"))->setCurrentIndex(0);
    again.btnQueryClick();
    // The total still equals the count for the unit rather than all 300 records, so the unit was
    // restored from the earlier window.
    QCOMPARE(again.result().rows.last().last().toInt(),
             m_dir->scalar(QStringLiteral("select count(*) from grjbxx00 where z_yijzgbm = '%1'").arg(unit)).toInt());
    TfrmReport2 other(m_db);
    other.findChild<QComboBox *>(QStringLiteral("cbbList"))->setCurrentIndex(0);
    other.btnQueryClick();
    // TfrmReport2 never had a unit entered, so its total covers all 300 records.
    QCOMPARE(other.result().rows.last().last().toInt(), 300);
}

// The chart starts with no series. After each query it holds one horizontal stacked bar series
// that reflects the result drawn in the grid.
void TestReportForms::chartDrawsEachQueryBesideTheGrid()
{
    test::TestUi ui;
    TfrmReport form(m_db);
    form.show();
    auto *view = form.findChild<QChartView *>(QStringLiteral("chartReport"));
    QVERIFY(view);
    QVERIFY(view->chart()->series().isEmpty());
    auto *list = form.findChild<QComboBox *>(QStringLiteral("cbbList"));

    // Per statistic: the categories are the first column's names, the stacks
    // the flag's, and the bars add up to the total row.
    for (int m : {0, 4}) {
        list->setCurrentIndex(m);
        form.btnQueryClick();
        const SummaryResult &result = form.result();
        const QList<QAbstractSeries *> series = view->chart()->series();
        QCOMPARE(series.size(), 1);
        auto *bars = qobject_cast<QHorizontalStackedBarSeries *>(series.first());
        QVERIFY(bars);
        // NULL names in the result appear on the chart as SummaryChartBlankName(), so the expected
        // sets map them the same way.
        auto nameOf = [](const QVariant &v) { return v.isNull() ? SummaryChartBlankName() : v.toString(); };
        QSet<QString> flags;
        QStringList firsts; // in the order they first appear
        // The bound r + 1 < size skips the last row, which is the total.
        for (qsizetype r = 0; r + 1 < result.rows.size(); ++r) {
            if (!firsts.contains(nameOf(result.rows.at(r).first())))
                firsts << nameOf(result.rows.at(r).first());
            // The flag column sits just before the count. For statistic 0, with the four columns
            // unit, level, flag and count, columns.size() - 2 is index 2.
            flags << nameOf(result.rows.at(r).at(result.columns.size() - 2));
        }
        QSet<QString> stacks;
        qreal drawn = 0;
        for (QBarSet *set : bars->barSets()) {
            stacks << set->label();
            // Summing every set across all categories must give the grand total. qreal holds
            // counts exactly, so the cast to qint64 loses nothing.
            drawn += set->sum();
        }
        QCOMPARE(stacks, flags);
        QCOMPARE(qint64(drawn), result.rows.last().last().toLongLong());
        const auto axes = view->chart()->axes(Qt::Vertical);
        auto *categories = qobject_cast<QBarCategoryAxis *>(axes.value(0));
        QVERIFY(categories);
        // Bars run bottom up: the first category is drawn last, at the top.
        QStringList shown = categories->categories();
        std::reverse(shown.begin(), shown.end());
        QCOMPARE(shown, firsts);
        // The chart is titled with the statistic's text as shown in the combo box.
        QCOMPARE(view->chart()->title(), list->currentText());
    }
}

// Exports statistic 3 of TfrmReport2, then reads the workbook back with Python's openpyxl and
// checks the title, merged range, headings, row count and cell format.
void TestReportForms::exportWritesTitleHeadingsAndRows()
{
    if (!test::hasPythonModule(QStringLiteral("openpyxl")))
        QSKIP("python3-openpyxl is not installed");
    test::TestUi ui;
    test::TestDocumentOpener opener;
    RecordingProgressDisplay progress;
    // setProgressDisplay returns the display it replaces, which is kept so it can be put back.
    ProgressDisplay *previous = setProgressDisplay(&progress);
    TfrmReport2 form(m_db);
    form.show();
    form.findChild<QComboBox *>(QStringLiteral("cbbList"))->setCurrentIndex(3);
    form.btnQueryClick();
    // Taken before export: the sheet should hold these rows plus three more.
    const qsizetype r = form.result().rows.size();
    form.btnExportToExcelClick();
    // Restored before any QCOMPARE, because a failing check returns from the function. An early
    // return would leave the stack-local progress display installed for later tests.
    setProgressDisplay(previous);
    // The export's first message is a fixed notice shown before any writing.
    QCOMPARE(ui.texts().first(), QStringLiteral("本机必须装有微软Office电子表格软件！"));
    // The finished file is handed to the document opener exactly once, and that path is what the
    // Python script reads.
    QCOMPARE(opener.opened().size(), 1);
    QCOMPARE(progress.shown().last(), 100);
    QVERIFY(progress.closed());

    // The script prints one JSON object for the first worksheet. The column width it reads is not
    // compared below.
    const QJsonObject book = test::runPythonJson(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(json.dumps({"title": ws.title, "merged": [str(m) for m in ws.merged_cells.ranges],
  "a1": ws["A1"].value, "row3": [c.value for c in ws[3]], "rows": ws.max_row,
  "last": [c.value for c in ws[ws.max_row]], "width": ws.column_dimensions["A"].width,
  "format": ws["B4"].number_format}, ensure_ascii=False))
)"),
                                                 {opener.opened().first()})
                                 .object();
    QCOMPARE(book.value("title").toString(), QStringLiteral("上报基本信息"));
    // Statistic 3 has five columns, as its total row in the CLI test shows, so the title is merged
    // over A to E and rows 1 and 2.
    QCOMPARE(book.value("merged").toArray().first().toString(), QStringLiteral("A1:E2"));
    QCOMPARE(book.value("a1").toString(), QStringLiteral("按申报级别分申报系列统计资格审查通过人数"));
    QCOMPARE(book.value("row3").toArray().at(2).toString(), QStringLiteral("申报系列"));
    // The expected count is two title rows, one heading row (row 3) and r result rows, the total
    // among them.
    QCOMPARE(book.value("rows").toInt(), int(r) + 3);
    QCOMPARE(book.value("last").toArray().first().toString(), QStringLiteral("合计"));
    // The total arrives as the string 300, consistent with the text format '@' checked on B4
    // below.
    QCOMPARE(book.value("last").toArray().last().toString(), QStringLiteral("300"));
    QCOMPARE(book.value("format").toString(), QStringLiteral("@"));
}

// A cancel confirmed with Ok stops the export, yet the partial file is still opened. A window with
// no result reports an error instead.
void TestReportForms::exportStopsWhenCancelIsConfirmed()
{
    test::TestUi ui;
    test::TestDocumentOpener opener;
    RecordingProgressDisplay progress;
    // The recording display reports a cancel at the point set here. Its own confirmation question
    // goes through progress.questions(), so the Ok answer is queued there, not on ui.
    progress.cancelBeforeUpdate(2);
    ProgressDisplay *previous = setProgressDisplay(&progress);
    TfrmReport form(m_db);
    form.findChild<QComboBox *>(QStringLiteral("cbbList"))->setCurrentIndex(0);
    form.btnQueryClick();
    progress.questions().queueAnswer(MsgAnswer::Ok);
    form.btnExportToExcelClick();
    setProgressDisplay(previous);
    // Exactly one confirmation is asked, through the display and not through ui.
    QCOMPARE(progress.questions().texts(), QStringList{"数据尚未完全导出，确认中止吗?"});
    QCOMPARE(progress.calls().size(), 3); // one shown, one cancelled, the close
    QCOMPARE(opener.opened().size(), 1);

    // Without a result, the export reports its failure.
    TfrmReport empty(m_db);
    // No query has run in this window, so there is nothing to write.
    empty.btnExportToExcelClick();
    QCOMPARE(ui.last().text, QStringLiteral("导出报表时出错，请重新导出!"));
}

// The report opens at the desktop's centre even when its parent is elsewhere. At a size of 1360 by
// 680, statistic 0 fits every column, each at least as wide as its heading.
void TestReportForms::opensCentredWithEveryColumnInSight()
{
    test::TestUi ui;
    // The program's font changes text widths, so it must be set before column widths are measured.
    setUpApplication(); // the program's font
    // The main window, away from the middle of the desktop.
    QWidget main;
    main.setGeometry(10, 10, 300, 200);
    main.show();
    TfrmReport form(m_db, &main);
    form.show();
    const QPoint offset = test::offsetFromDesktopCentre(&form);
    // A tolerance of two pixels in total allows for rounding when centring.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    // Statistic 0 at the window's size on a desktop 1366 by 768: all four
    // columns, whole.
    form.resize(1360, 680);
    form.findChild<QComboBox *>(QStringLiteral("cbbList"))->setCurrentIndex(0);
    form.btnQueryClick();
    auto *grid = form.findChild<QTableView *>(QStringLiteral("DBGridReport"));
    // QTRY_COMPARE keeps processing events until the columns have been laid out. A maximum of 0
    // means no horizontal scrolling is needed.
    QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
    const int last = grid->model()->columnCount() - 1;
    // The right edge of the last column must lie inside the viewport.
    QVERIFY(grid->columnViewportPosition(last) + grid->columnWidth(last) <= grid->viewport()->width());
    // Each column at least as wide as its heading.
    for (int c = 0; c <= last; ++c)
        QVERIFY(grid->columnWidth(c)
                >= grid->fontMetrics().horizontalAdvance(grid->model()->headerData(c, Qt::Horizontal).toString()));
}

// Widgets need a QApplication, which QTEST_MAIN provides.
QTEST_MAIN(TestReportForms)
#include "tst_reportforms.moc"
