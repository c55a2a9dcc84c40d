/*
 * Builds a read-only preview of an import from a list of package previews. Each package gets one
 * summary row, one row for each field that a record would change, and one row for each refused
 * record, all tagged with the package's file name. The tables are filled once in the constructor.
 * The previews are kept in m_previews so that save can write the same data to a workbook the user
 * names. The changes and refusals tables sit in tabs whose titles carry their row counts, below
 * the summary table.
 */
#include "exchange/gui/ImportPreviewDialog.h"

#include "app/untGlobal.h"
#include "exchange/PackageRuns.h"
#include "exchange/PreviewWorkbook.h"
#include "platform/Ui.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kvam {

namespace {

// Makes a table with one column per heading and no rows. Cells cannot be edited, selection takes
// whole rows, the last column stretches and the row numbers are hidden. The object name lets the
// table be found by name.
QTableWidget *tableOf(const char *name, const QStringList &headings, QWidget *parent)
{
    auto *table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    return table;
}

// Appends a row after the last one and fills it from column 0 onward, one item per cell, in the
// order given.
void addRow(QTableWidget *table, const QStringList &cells)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

} // namespace

ImportPreviewDialog::ImportPreviewDialog(QList<PackagePreview> previews, QWidget *parent)
    : QDialog(parent), m_previews(std::move(previews))
{
    setObjectName(QStringLiteral("frmImportPreview"));
    setWindowTitle(QStringLiteral("导入预览"));
    resize(960, 600);
    auto *note = new QLabel(QStringLiteral("以下是按所选文件和选项导入时将发生的变化，数据库尚未作任何更改。"), this);
    m_summary =
        tableOf("tblSummary",
                {QStringLiteral("数据包"), QStringLiteral("新增"), QStringLiteral("更新"), QStringLiteral("其中有变化"),
                 QStringLiteral("其中无变化"), QStringLiteral("未能导入"), QStringLiteral("说明")},
                this);
    m_changes = tableOf("tblChanges",
                        {QStringLiteral("数据包"), QStringLiteral("证件号码"), QStringLiteral("姓名"),
                         QStringLiteral("字段"), QStringLiteral("原值"), QStringLiteral("新值")},
                        this);
    m_refusals = tableOf("tblRefusals", {QStringLiteral("数据包"), QStringLiteral("人员及原因")}, this);
    for (const PackagePreview &p : m_previews) {
        const QString name = QFileInfo(p.file).fileName();
        // The note column is left empty for a package that was read without trouble and not
        // stopped; otherwise it shows previewSummary's text for that package.
        addRow(m_summary, {name, QString::number(p.added), QString::number(p.updated), QString::number(p.changed),
                           QString::number(p.unchanged), QString::number(p.refused),
                           p.ok && !p.stopped ? QString() : previewSummary(p)});
        // Writes one row per field per record, so a package with 2 records that each change 3
        // fields adds 6 rows.
        for (const RecordChange &change : p.changes) {
            for (const FieldChange &f : change.fields)
                addRow(m_changes, {name, change.zjhm, change.name, f.caption, f.before, f.after});
        }
        for (const QString &refusal : p.refusals)
            addRow(m_refusals, {name, refusal});
    }
    // Columns are fitted only after every row is in, so the widest cell sets each column's width.
    for (QTableWidget *table : {m_summary, m_changes, m_refusals})
        table->resizeColumnsToContents();
    auto *tabs = new QTabWidget(this);
    // The counts are read after filling; with the 6 rows above, the tab reads "将更新的字段（6项）".
    tabs->addTab(m_changes, QStringLiteral("将更新的字段（%1项）").arg(m_changes->rowCount()));
    tabs->addTab(m_refusals, QStringLiteral("不能导入的人员（%1名）").arg(m_refusals->rowCount()));
    // Caps the summary at 40 pixels plus 30 per package, e.g. 130 for 3 packages. The tabs, added
    // with stretch 1, take the remaining height.
    m_summary->setMaximumHeight(40 + 30 * static_cast<int>(m_previews.size()));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(QStringLiteral("保存为Excel"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("btnSave"));
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_summary);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    // The close button has RejectRole, so clicking it emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &ImportPreviewDialog::save);
}

// An empty path means the user cancelled the file prompt, and nothing is written. On failure the
// error is logged with the path and the success message is not shown.
void ImportPreviewDialog::save()
{
    const QString file = ui().saveFileName(QStringLiteral("Excel文件(*.xlsx)|*.xlsx"), QStringLiteral("xlsx"));
    if (file.isEmpty())
        return;
    QString error;
    if (!savePreviewWorkbook(m_previews, file, &error)) {
        LogError(QStringLiteral("无法保存导入预览：") + file, error);
        return;
    }
    showMessage(QStringLiteral("导入预览已保存到") + file, QStringLiteral("提示"), MsgIcon::Information);
}

} // namespace kvam
