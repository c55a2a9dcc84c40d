/*
 * One dialog serves both review flags. The user enters a supervising unit's code and picks a
 * statistic; a query runs RunSummary into m_result. showResult then fills the grid's model and the
 * chart from m_result and shares the splitter's width between the two. The export writes the same
 * stored m_result to a spreadsheet and does not query again, so it holds whatever the last query
 * produced.
 */
#include "reports/gui/untReport.h"

#include "app/Progress.h"
#include "app/gui/FormRoutines.h"
#include "app/untGlobal.h"
#include "edit/gui/UnitCodeEdit.h"
#include "platform/Ui.h"
#include "reports/gui/SummaryChartView.h"
#include "reports/office/XlsxWorkbook.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace kvam {

SummaryReportForm::SummaryReportForm(ReviewFlag flag, const QSqlDatabase &db, QWidget *parent)
    : QDialog(parent), m_flag(flag), m_db(db), m_edtGZDW(new QLineEdit(this)), m_cbbList(new QComboBox(this)),
      m_btnQuery(new QPushButton(QStringLiteral("查  询"), this)),
      m_btnExportToExcel(new QPushButton(QStringLiteral("输出至Excel"), this)), m_DBGridReport(new QTableView(this)),
      m_qryReport(new QStandardItemModel(this)), m_chart(new SummaryChartView(this))
{
    // The object name tells the two report windows apart by their flag.
    setObjectName(flag == ReviewFlag::Psbz ? QStringLiteral("frmReport") : QStringLiteral("frmReport2"));
    setWindowTitle(QStringLiteral("报表统计"));
    resize(1360, 680);

    m_edtGZDW->setObjectName(QStringLiteral("edtGZDW"));
    m_edtGZDW->setMaxLength(16);
    // UnitCodeEdit is made without a parent, so setParent gives the dialog ownership of it.
    m_unitEntry = new UnitCodeEdit(
        m_edtGZDW, unitCodeEntry(flag == ReviewFlag::Psbz ? UnitEntryForm::Report : UnitEntryForm::Report2));
    m_unitEntry->setParent(this);
    m_cbbList->setObjectName(QStringLiteral("cbbList"));
    m_cbbList->setEditable(false);
    m_cbbList->addItems(SummaryStatisticNames(flag));
    // No statistic is chosen at first. btnQueryClick does nothing while the index is -1.
    m_cbbList->setCurrentIndex(-1);
    m_cbbList->setMinimumWidth(360);
    m_btnQuery->setObjectName(QStringLiteral("btnQuery"));
    m_btnExportToExcel->setObjectName(QStringLiteral("btnExportToExcel"));
    for (QPushButton *button : {m_btnQuery, m_btnExportToExcel})
        button->setAutoDefault(false);
    m_DBGridReport->setObjectName(QStringLiteral("DBGridReport"));
    m_DBGridReport->setModel(m_qryReport);
    m_DBGridReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_DBGridReport->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_chart->setObjectName(QStringLiteral("chartReport"));
    m_chart->setMinimumWidth(280);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请输入主管单位编码"), this));
    top->addWidget(m_edtGZDW, 1);
    top->addWidget(new QLabel(QStringLiteral("请选择统计方式"), this));
    top->addWidget(m_cbbList, 2);
    layout->addLayout(top);
    // The chart beside the grid draws the same result.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    QSplitter *splitter = m_splitter;
    splitter->addWidget(m_DBGridReport);
    splitter->addWidget(m_chart);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    // These are only the starting widths; fitGrid resets them after each query.
    splitter->setSizes({900, 460});
    // The chart may be pushed out of sight; the grid may not.
    splitter->setCollapsible(0, false);
    layout->addWidget(splitter, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btnQuery);
    bottom->addWidget(m_btnExportToExcel);
    bottom->addStretch();
    layout->addLayout(bottom);

    connect(m_btnQuery, &QPushButton::clicked, this, &SummaryReportForm::btnQueryClick);
    connect(m_btnExportToExcel, &QPushButton::clicked, this, &SummaryReportForm::btnExportToExcelClick);
}

// Spontaneous show events come from the window system, for instance on a restore. Sizing and
// centring happen only on the application's own show, so a user's move or resize survives a
// minimise.
void SummaryReportForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // Made for a desktop 1366 pixels wide; a smaller one gets all of it.
        if (const QScreen *desktop = screen())
            resize(size().boundedTo(desktop->availableGeometry().size()));
        centreOnDesktop(this);
    }
}

// The combo box index is passed as the statistic number m, so the names must be listed in
// statistic order. RunSummary clears m_result first, so after a failure the grid and chart show
// nothing.
void SummaryReportForm::btnQueryClick()
{
    const int m = m_cbbList->currentIndex();
    if (m < 0)
        return;
    const UnitCodeEntry &entry = m_unitEntry->entry();
    Failure failure;
    if (!RunSummary(m_db, m, m_flag, entry.EnteredUnitLevel, entry.EnteredUnitCode, m_result, failure))
        LogError(failure);
    showResult();
}

// clear() drops the header labels as well as the rows, so the headings are set again every time.
// Each value is shown as text.
void SummaryReportForm::showResult()
{
    m_qryReport->clear();
    QStringList labels;
    for (const SummaryColumn &column : m_result.columns)
        labels << column.label;
    m_qryReport->setHorizontalHeaderLabels(labels);
    for (const QVariantList &values : m_result.rows) {
        QList<QStandardItem *> items;
        for (const QVariant &value : values)
            items << new QStandardItem(value.toString());
        m_qryReport->appendRow(items);
    }
    // Widths are given in characters the width of a digit; a Chinese font's
    // average character is twice that, and would push the last columns out
    // of sight.
    const int character = m_DBGridReport->fontMetrics().horizontalAdvance(u'0');
    int columns = 0;
    for (int c = 0; c < m_result.columns.size(); ++c) {
        m_DBGridReport->setColumnWidth(c, m_result.columns.at(c).width * character);
        columns += m_DBGridReport->columnWidth(c);
    }
    m_chart->showChart(m_cbbList->currentText(), SummaryChartOf(m_result));
    fitGrid(columns);
}

void SummaryReportForm::fitGrid(int columns)
{
    // The grid gets the width its columns need (widths in characters, as
    // wide as a digit: the average character of a Chinese font is an
    // ideograph, twice that), as far as the chart keeps its least width;
    // the chart takes the rest.
    const QList<int> sizes = m_splitter->sizes();
    // A chart of zero width means the user collapsed it, and the grid then keeps the whole width.
    if (sizes.value(1) == 0)
        return; // the user has pushed the chart away
    const int total = sizes.value(0) + sizes.value(1);
    // For example, columns of 600 pixels, a 30-pixel row header, a 17-pixel scroll bar and two
    // 1-pixel frames need 649. Out of a total of 1360, the grid gets 649 and the chart 711.
    const int needed = columns + m_DBGridReport->verticalHeader()->sizeHint().width()
                       + m_DBGridReport->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                       + 2 * m_DBGridReport->frameWidth();
    // The chart keeps at least its minimum width. A grid that needs more is given less and
    // scrolls.
    const int grid = std::min(needed, total - m_chart->minimumWidth());
    // Before the layout has real sizes the total can fall below the chart's minimum, and the sizes
    // are then left alone.
    if (grid > 0)
        m_splitter->setSizes({grid, total - grid});
}

void SummaryReportForm::btnExportToExcelClick()
{
    showMessage(QStringLiteral("本机必须装有微软Office电子表格软件！"), QStringLiteral("提示"), MsgIcon::Warning);
    XlsxWorkbook book(QStringLiteral("上报基本信息"));
    if (!book.isOpen()) {
        showMessage(QStringLiteral("无法生成电子表格文件"), QStringLiteral("错误"), MsgIcon::Error);
        return;
    }
    // The title is the entered unit code followed by the statistic's name. Without a query yet,
    // m_result has no columns, so the write fails and the error is shown.
    const bool written = WriteSummaryWorkbook(book, m_edtGZDW->text() + m_cbbList->currentText(), m_result);
    ShowProgress(-1, QString());
    // A stopped export counts as written, so the rows already written are still shown.
    if (!written || !book.makeVisible())
        showMessage(QStringLiteral("导出报表时出错，请重新导出!"), QStringLiteral("错误"), MsgIcon::Error);
}

} // namespace kvam
