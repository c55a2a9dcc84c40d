/*
 * Shows one person's stored versions from history::ApplicantHistory as a grid: a row for each
 * column of schema::applicantColumns and a column for each version, with the oldest on the left.
 * The constructor loads the captions and the display rules (m_text) once and builds the widgets.
 * reload then reads the history again and rebuilds the heading and the whole grid. Version values
 * and the changed set are indexed by position in applicantColumns, so the grid rows, values.at(c)
 * and changed.contains(c) all rely on that one order. restoreChosen writes a chosen version back
 * through m_history.restore, sets m_restored and reloads.
 */
#include "history/gui/HistoryDialog.h"

#include "app/untGlobal.h"
#include "data/Schema.h"
#include "platform/Ui.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kvam {

namespace {

// An empty changedAt marks the state before recording began. Otherwise, "insert" reads as an
// addition and any other action reads as a modification.
QString actionText(const history::Version &v)
{
    if (v.changedAt.isEmpty())
        return QStringLiteral("开始记录前");
    if (v.action == QLatin1String("insert"))
        return QStringLiteral("新增");
    return QStringLiteral("修改");
}

} // namespace

HistoryDialog::HistoryDialog(QSqlDatabase db, const QString &zjhm, QWidget *parent)
    : QDialog(parent), m_db(std::move(db)), m_zjhm(zjhm)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("修改历史"));
    resize(1000, 680);
    // Must come before reload, which needs the captions for the row headers and the display texts
    // for the cells.
    m_text.load(m_db);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lblPerson"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tblVersions"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A version is a whole column, and with single selection currentColumn names exactly one
    // version for restoreChosen.
    m_table->setSelectionBehavior(QAbstractItemView::SelectColumns);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setDefaultSectionSize(170);
    // A light selection, so that the marks of a chosen version still show.
    m_table->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: #d6e6fa; color: black; }"));
    m_restore = new QPushButton(QStringLiteral("恢复为所选版本"), this);
    m_restore->setObjectName(QStringLiteral("btnRestore"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_restore, QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &HistoryDialog::restoreChosen);
    // Fills the grid and enables or disables the restore button.
    reload();
}

void HistoryDialog::reload()
{
    QString error;
    // A failed load is logged, but the dialog still shows whatever versions() holds afterwards.
    if (!m_history.load(m_db, m_zjhm, &error))
        LogError(QStringLiteral("无法读取修改历史"), error);
    const QList<history::Version> &versions = m_history.versions();
    const QStringList &columns = schema::applicantColumns();
    QString name;
    if (!versions.isEmpty())
        name = versions.last().values.at(columns.indexOf(QStringLiteral("z_xm"))).toString().trimmed();
    QString heading = QStringLiteral("证件号码：%1    姓名：%2    共%3个版本，修改过的字段以黄色标出")
                          .arg(m_zjhm, name)
                          .arg(versions.size());
    // The deletion date is shown only for a record that no longer exists.
    if (!m_history.exists() && !m_history.deletedAt().isEmpty())
        heading += QStringLiteral("    （记录已于%1删除）").arg(m_history.deletedAt());
    m_heading->setText(heading);

    // Clears the items and the header labels before the new sizes are set, so no cell or title
    // from an earlier load survives.
    m_table->clear();
    m_table->setRowCount(static_cast<int>(columns.size()));
    m_table->setColumnCount(static_cast<int>(versions.size()));
    QStringList captions;
    for (const QString &c : columns)
        captions << m_text.caption(c);
    m_table->setVerticalHeaderLabels(captions);
    for (int v = 0; v < versions.size(); ++v) {
        const history::Version &version = versions.at(v);
        // Versions are numbered from 1 for the user: the column at index 0 is titled version 1,
        // and so on.
        QString title = QStringLiteral("第%1版 %2").arg(v + 1).arg(actionText(version));
        if (!version.changedAt.isEmpty())
            title += QLatin1Char('\n') + version.changedAt + QLatin1Char('\n') + version.source;
        if (version.current)
            title += QStringLiteral("\n（当前）");
        m_table->setHorizontalHeaderItem(v, new QTableWidgetItem(title));
        for (int c = 0; c < columns.size(); ++c) {
            auto *item = new QTableWidgetItem(m_text.display(columns.at(c), version.values.at(c)));
            // changed holds the row indexes this version altered; those cells get the highlight
            // and a bold font.
            if (version.changed.contains(c)) {
                item->setBackground(QColor(255, 235, 130));
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_table->setItem(c, v, item);
        }
    }
    m_table->resizeRowsToContents();
    // Selecting the last column makes the newest version current by default.
    if (!versions.isEmpty())
        m_table->selectColumn(static_cast<int>(versions.size()) - 1);
    // An empty history leaves nothing to restore.
    m_restore->setEnabled(!versions.isEmpty());
}

void HistoryDialog::restoreChosen()
{
    // The column index equals the index into versions(); it is -1 when no column is current.
    const int version = m_table->currentColumn();
    if (version < 0 || version >= m_history.versions().size())
        return;
    const history::Version &v = m_history.versions().at(version);
    // Restoring the current version of a record that still exists would change nothing. If the
    // record has been deleted, its current version can still be restored.
    if (v.current && m_history.exists()) {
        showMessage(QStringLiteral("所选版本就是当前的记录"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    // The question shows the 1-based number, as in the column titles; restore below takes the
    // 0-based index.
    if (!askYesNo(QStringLiteral("是否将证件号码为%1的人员信息恢复为第%2版？恢复将作为一次新的修改记入历史。")
                      .arg(m_zjhm)
                      .arg(version + 1)))
        return;
    QString error;
    if (!m_history.restore(m_db, version, &error)) {
        LogError(QStringLiteral("恢复历史版本失败：") + error, error);
        return;
    }
    // Read by restored(), so the caller learns that the stored record changed.
    m_restored = true;
    // Reloading adds the new version that the restore wrote, as a new column.
    reload();
}

} // namespace kvam
