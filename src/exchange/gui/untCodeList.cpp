/*
 * Shows code tables in a fixed-size dialog through its own read-only SQLite connection. Each time
 * the dialog is shown, the combo is refilled from T_DMBLIST. Choosing an entry copies that table's
 * rows into an item model shown in the grid. Importing a code package closes the connection and
 * the data sets, then runs UpgradeCodes. On success the dialog asks the program to end; on refusal
 * it reconnects and shows the table that was shown before. Each hook is called only when it is
 * set.
 */
#include "exchange/gui/untCodeList.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "exchange/CodeUpgrade.h"
#include "platform/Ui.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kvam {

// The connection name includes this dialog's address in hex, so two dialogs open at once never
// share a connection.
TfrmCodeList::TfrmCodeList(TCodeListHooks hooks, QWidget *parent)
    : QDialog(parent), m_hooks(std::move(hooks)),
      m_connection(QStringLiteral("code-list-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{
    setObjectName(QStringLiteral("frmCodeList"));
    setWindowTitle(QStringLiteral("查看代码"));

    m_cbbTable = new QComboBox(this);
    m_cbbTable->setObjectName(QStringLiteral("cbbTable"));
    m_cbbTable->setMinimumWidth(220);
    // activated fires only when the user picks an entry, not on setCurrentIndex; that is why
    // btnImportCodeClick calls cbbTableCloseUp itself.
    connect(m_cbbTable, &QComboBox::activated, this, &TfrmCodeList::cbbTableCloseUp);

    m_btnImportCode = new QPushButton(QStringLiteral("导入代码"), this);
    m_btnImportCode->setObjectName(QStringLiteral("btnImportCode"));
    m_btnImportCode->setAutoDefault(false);
    connect(m_btnImportCode, &QPushButton::clicked, this, &TfrmCodeList::btnImportCodeClick);

    m_tbCodeTable = new QStandardItemModel(this);
    m_dbgCodeTable = new QTableView(this);
    m_dbgCodeTable->setObjectName(QStringLiteral("dbgCodeTable"));
    m_dbgCodeTable->setModel(m_tbCodeTable);
    m_dbgCodeTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dbgCodeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dbgCodeTable->verticalHeader()->setDefaultSectionSize(22);
    m_dbgCodeTable->verticalHeader()->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(m_cbbTable);
    top->addStretch();
    top->addWidget(m_btnImportCode);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_dbgCodeTable);
    setFixedSize(560, 440);
}

// Removes the dialog's own named connection when the dialog goes away.
TfrmCodeList::~TfrmCodeList() { closeConnection(); }

// Centres the dialog on the primary screen's free area before it appears, then reloads the list of
// tables on every show.
void TfrmCodeList::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    FormShow();
}

// Reuses the connection if its name is already registered; otherwise opens the data source of
// ConnectionString read-only. A failed open is logged and returns false.
bool TfrmCodeList::openConnection()
{
    if (QSqlDatabase::contains(m_connection))
        return true;
    QString error;
    OpenOptions readOnly;
    readOnly.readOnly = true;
    if (openSqlite(m_connection, DataSourceOf(ConnectionString), readOnly, &error).isOpen())
        return true;
    LogError(QStringLiteral("无法初始化代码表！"), error);
    return false;
}

void TfrmCodeList::closeConnection() { closeSqlite(m_connection); }

void TfrmCodeList::FormShow()
{
    // The combo is cleared first, so a failed open or query leaves it empty rather than stale.
    m_cbbTable->clear();
    if (!openConnection())
        return;
    QSqlQuery list(QSqlDatabase::database(m_connection));
    if (!list.exec(QStringLiteral("select Z_DMBTABLENAME, Z_DMBTABLEMC from T_DMBLIST order by rowid"))) {
        LogError(QStringLiteral("无法初始化代码表！"), list.lastError().text());
        return;
    }
    while (list.next())
        m_cbbTable->addItem(list.value(1).toString(), list.value(0).toString());
    // Nothing is selected after filling, so the grid stays empty until the user picks a table.
    m_cbbTable->setCurrentIndex(-1);
}

void TfrmCodeList::cbbTableCloseUp()
{
    // The grid is cleared before any check, so an empty choice or a failed open leaves an empty
    // grid.
    m_tbCodeTable->clear();
    const QString table = m_cbbTable->currentData().toString();
    if (table.isEmpty() || !openConnection())
        return;
    // The name comes from the database: quoted, it can only name a table.
    const QString quoted =
        QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    // With the doubled inner quotes, a name a"b is written as "a""b". The query is forward-only
    // because the rows are read once.
    QSqlQuery rows(QSqlDatabase::database(m_connection));
    rows.setForwardOnly(true);
    // Every listed table is expected to have a z_bm column; a table without one fails here, and
    // the failure is logged.
    if (!rows.exec(QStringLiteral("select * from %1 order by z_bm").arg(quoted))) {
        LogError(QStringLiteral("无法初始化代码表！"), rows.lastError().text());
        return;
    }
    // The rows are copied, so the grid holds nothing of the connection,
    // which an upgrade closes.
    const QSqlRecord fields = rows.record();
    QStringList titles;
    for (int i = 0; i < fields.count(); ++i)
        titles << fields.fieldName(i);
    // The first six headings are replaced in order and later columns keep their field names. A
    // table with only 4 columns gets only the first 4 labels.
    static const char *const labels[] = {"编码", "名称", "注记码", "上级编码", "等级", "是否可选"};
    for (int i = 0; i < 6 && i < titles.size(); ++i)
        titles[i] = QString::fromUtf8(labels[i]);
    m_tbCodeTable->setHorizontalHeaderLabels(titles);
    while (rows.next()) {
        QList<QStandardItem *> items;
        for (int i = 0; i < fields.count(); ++i) {
            auto *item = new QStandardItem(rows.value(i).toString());
            item->setEditable(false);
            items << item;
        }
        m_tbCodeTable->appendRow(items);
    }
    // Widths are set only for the first six columns, matching the labels above.
    static const int widths[] = {40, 120, 60, 80, 80, 80};
    for (int i = 0; i < 6 && i < titles.size(); ++i)
        m_dbgCodeTable->setColumnWidth(i, widths[i]);
}

void TfrmCodeList::btnImportCodeClick()
{
    const QString package = ui().openFileName(QStringLiteral("代码文件(*.psc)|*.psc"));
    if (package.isEmpty())
        return;
    // The shown table is taken before anything is closed, so the grid can return to it after a
    // refused upgrade.
    const QString shownTable = m_cbbTable->currentData().toString();
    // The dialog's connection and the program's data sets are closed before UpgradeCodes runs.
    closeConnection();
    if (m_hooks.CloseAllDataSet)
        m_hooks.CloseAllDataSet();

    const CodeUpgradeResult upgrade = UpgradeCodes(package);
    // On success the dialog shows the restart notice, calls EndProgram if it is set, and then
    // accepts.
    if (upgrade.ok) {
        showMessage(QStringLiteral("您必须重新启动程序以使代码生效，点击确定关闭程序！"), QStringLiteral("提示"),
                    MsgIcon::Warning);
        if (m_hooks.EndProgram)
            m_hooks.EndProgram();
        accept();
        return;
    }

    // Refused: nothing changed, so the program goes on where it was.
    LogError(upgrade.message, upgrade.errorText);
    showMessage(codesUnchangedNotice(upgrade), QStringLiteral("提示"), MsgIcon::Information);
    if (m_hooks.Reconnect)
        m_hooks.Reconnect();
    FormShow();
    // findData returns -1 if the table is no longer listed. That leaves nothing selected, so the
    // call below only clears the grid.
    m_cbbTable->setCurrentIndex(m_cbbTable->findData(shownTable));
    // Called directly because setCurrentIndex does not emit activated.
    cbbTableCloseUp();
}

} // namespace kvam
