/*
 * Lists the automatic backups from backups::list in a read-only table with one selectable row at a
 * time, and restores the chosen one. m_backups and the table rows share their indexes, so
 * restoreChosen maps the current row straight into the list. restoreBackupAsked asks first, then
 * runs closeAll, restoreInUse and setUpAgain in that order, and reports the outcome. The dialog
 * reads the list again only after a successful restore, so that it reflects what the restore left
 * on disk.
 */
#include "history/gui/BackupDialog.h"

#include "app/untGlobal.h"
#include "platform/Ui.h"
#include "server/ServerRestore.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kvam {

bool restoreBackupAsked(const backups::Backup &backup, const std::function<void()> &closeAll,
                        const std::function<void()> &setUpAgain)
{
    if (!askYesNo(QStringLiteral("是否将数据库恢复为%1的备份（其后进行了：%2）？\n此后对数据库的所有修改都将撤销；"
                                 "恢复前会先备份当前的数据库。")
                      .arg(backup.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), backup.what)))
        return false;
    // Runs before the restore and before anything else can fail, so that no part of the program
    // holds the database while restoreInUse replaces it.
    closeAll();
    QString message;
    // restoreInUse can ask further questions of its own through the callback, which passes them to
    // askYesNo. On failure it leaves its explanation in message.
    const bool ok = restoreInUse(backup.name, QStringLiteral("kvam"), &message,
                                 [](const QString &question) { return askYesNo(question); });
    // Runs whether or not the restore worked, because closeAll has already closed everything;
    // skipping it on failure would leave the program with no database set up.
    setUpAgain();
    if (!ok) {
        LogError(message, message);
        return false;
    }
    // Reached only when restoreInUse returned true.
    showMessage(QStringLiteral("数据库已恢复为%1的备份，恢复前的数据库已另行备份")
                    .arg(backup.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                QStringLiteral("提示"), MsgIcon::Information);
    return true;
}

// The callbacks are stored and passed on to restoreBackupAsked for each restore. The table is
// filled by reload at the end of construction.
BackupDialog::BackupDialog(std::function<void()> closeAll, std::function<void()> setUpAgain, QWidget *parent)
    : QDialog(parent), m_closeAll(std::move(closeAll)), m_setUpAgain(std::move(setUpAgain))
{
    setObjectName(QStringLiteral("frmBackups"));
    setWindowTitle(QStringLiteral("恢复备份"));
    resize(640, 400);
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("tblBackups"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("备份时间"), QStringLiteral("其后进行的操作"), QStringLiteral("大小")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *restore = buttons->addButton(QStringLiteral("恢复"), QDialogButtonBox::ActionRole);
    restore->setObjectName(QStringLiteral("btnRestore"));
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restore, &QPushButton::clicked, this, &BackupDialog::restoreChosen);
    reload();
}

void BackupDialog::reload()
{
    m_backups = backups::list();
    // The row count follows the list, so a shorter list after a reload drops the surplus rows.
    m_table->setRowCount(static_cast<int>(m_backups.size()));
    const QLocale locale(QLocale::Chinese, QLocale::China);
    for (int r = 0; r < m_backups.size(); ++r) {
        const backups::Backup &b = m_backups.at(r);
        m_table->setItem(r, 0, new QTableWidgetItem(b.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        m_table->setItem(r, 1, new QTableWidgetItem(b.what));
        m_table->setItem(r, 2,
                         new QTableWidgetItem(locale.formattedDataSize(b.size, 1, QLocale::DataSizeTraditionalFormat)));
    }
    m_table->resizeColumnsToContents();
    // Preselecting the first row lets a restore proceed without a click. An empty list selects
    // nothing, which leaves currentRow at -1.
    if (!m_backups.isEmpty())
        m_table->selectRow(0);
}

void BackupDialog::restoreChosen()
{
    const int row = m_table->currentRow();
    // The range check also catches a row left over from a table that no longer matches the list,
    // as well as -1 when nothing is current.
    if (row < 0 || row >= m_backups.size()) {
        showMessage(QStringLiteral("请先选择一个备份"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    // The list is read again only on success; a refused or failed restore keeps the current rows.
    if (restoreBackupAsked(m_backups.at(row), m_closeAll, m_setUpAgain))
        reload();
}

} // namespace kvam
