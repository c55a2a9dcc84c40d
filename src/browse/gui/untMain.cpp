/*
 * The main window lists person records in a grid over the data module's record query, with a left
 * panel holding a colour legend and three status radio groups for the current row's flags. A
 * query, whether "all" or built in the query builder, reopens that query through refresh. Moving
 * the current row shows that row's flags in the groups. A choice made in a group only sets
 * m_flagsPending, and the choice is written to the row when the clerk leaves it, or by
 * postPendingFlags before a refresh, edit, delete, import, export, code upgrade or close. The
 * constructor builds the widgets, but useForms must then give the grid its model, delegate and
 * model connections.
 */
#include "browse/gui/untMain.h"

#include "app/gui/FormRoutines.h"
#include "app/untGlobal.h"
#include "browse/gui/FlagDotDelegate.h"
#include "browse/gui/LocateBar.h"
#include "browse/gui/QueryDesign.h"
#include "browse/gui/StatusRadioGroup.h"
#include "browse/gui/untAbout.h"
#include "browse/gui/untMainGridFieldSelection.h"
#include "data/GrxxQueryModel.h"
#include "data/GrxxStatement.h"
#include "data/StatusCodes.h"
#include "data/untDataM.h"
#include "edit/gui/PersonEditing.h"
#include "exchange/gui/PackageActions.h"
#include "exchange/gui/untCodeList.h"
#include "history/gui/BackupDialog.h"
#include "history/gui/HistoryDialog.h"
#include "platform/DocumentOpener.h"
#include "platform/GbkText.h"
#include "platform/Ui.h"
#include "reports/gui/ReportActions.h"
#include "reports/gui/untReport.h"
#include "server/FileOnlyNotice.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace kvam {

namespace {

// The legend text and recolourStatusGroups share these three colours, so a group's colour matches
// its line in the hint box.
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);

// The button is parented, so the panel owns and deletes it; the object name comes from a Latin-1
// literal.
QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// FormCreate runs first so that globals such as AppDir exist before buildLayout reads them for
// serverStatus. buildActions must precede buildMenu, because the menu looks each action up by name
// and dereferences the result.
TfrmMain::TfrmMain(const QString &programFile, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    FormCreate(programFile);
    buildLayout();
    buildActions();
    buildMenu();
    resize(791, 518);
}

void TfrmMain::FormCreate(const QString &programFile)
{
    // An empty program file selects InitGlobals' overload without an argument.
    if (programFile.isEmpty())
        InitGlobals();
    else
        InitGlobals(programFile);
    CreateWorkingDirectories();
}

void TfrmMain::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *panel3 = new QWidget(central);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setFixedHeight(41);
    auto *top = new QHBoxLayout(panel3);
    top->setContentsMargins(8, 4, 8, 4);
    m_btnAddNew = makeButton("btnAddNew", QStringLiteral("编  辑"), panel3);
    m_btnDelete = makeButton("btnDelete", QStringLiteral("删  除"), panel3);
    m_btnQuery = makeButton("btnQuery", QStringLiteral("查询定制"), panel3);
    m_chkQueryAll = new QCheckBox(QStringLiteral("查询全部"), panel3);
    m_chkQueryAll->setObjectName(QStringLiteral("chkQueryAll"));
    m_btnFieldSelection = makeButton("btnFieldSelection", QStringLiteral("显示定制"), panel3);
    // Each pointer is cast to QWidget* so the braced list has a single element type, since
    // QPushButton and QCheckBox differ.
    for (QWidget *w :
         {static_cast<QWidget *>(m_btnAddNew), static_cast<QWidget *>(m_btnDelete), static_cast<QWidget *>(m_btnQuery),
          static_cast<QWidget *>(m_chkQueryAll), static_cast<QWidget *>(m_btnFieldSelection)})
        top->addWidget(w);
    top->addStretch();
    outer->addWidget(panel3);

    // The body row holds the fixed 200-pixel left panel and the grid, which takes all remaining
    // width through stretch 1.
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *panel2 = new QWidget(central);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedWidth(200);
    auto *left = new QVBoxLayout(panel2);
    left->setContentsMargins(4, 4, 4, 4);
    m_rdtHint = new QTextEdit(panel2);
    m_rdtHint->setObjectName(QStringLiteral("rdtHint"));
    m_rdtHint->setReadOnly(true);
    m_rdtHint->setFixedHeight(88);
    left->addWidget(m_rdtHint);
    auto *panel4 = new QWidget(panel2);
    panel4->setObjectName(QStringLiteral("Panel4"));
    panel4->setFixedHeight(44);
    auto *saveRow = new QHBoxLayout(panel4);
    m_btnSaveOK = makeButton("btnSaveOK", QStringLiteral("确认修改"), panel4);
    saveRow->addWidget(m_btnSaveOK);
    left->addWidget(panel4);
    // The three groups stay disabled (see the loop below) until showCurrentFlags finds a current
    // row whose values are known.
    m_DBrgZGSC = new StatusRadioGroup(QStringLiteral("资格审查状态"), panel2);
    m_DBrgZGSC->setObjectName(QStringLiteral("DBrgZGSC"));
    m_DBrgZGPS = new StatusRadioGroup(QStringLiteral("资格评审状态"), panel2);
    m_DBrgZGPS->setObjectName(QStringLiteral("DBrgZGPS"));
    m_DBrgZK = new StatusRadioGroup(QStringLiteral("暂扣状态"), panel2);
    m_DBrgZK->setObjectName(QStringLiteral("DBrgZK"));
    left->addWidget(m_DBrgZGSC);
    left->addWidget(m_DBrgZGPS);
    left->addWidget(m_DBrgZK);
    left->addStretch();
    body->addWidget(panel2);

    m_grid = new QTableView(central);
    m_grid->setObjectName(QStringLiteral("DBGridEhGRXX"));
    // Cells are never edited in place; double-click and Enter open the editing wizard instead.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setShowGrid(true);
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // A section of -1 shows no indicator until a sort is made. A click on a header then emits
    // sortIndicatorChanged, which sortGrid turns into a sort by the model.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_locateBar = new LocateBar(central);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(m_grid, 1);
    right->addWidget(m_locateBar);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // Permanent widgets: a menu's status tips never cover them.
    m_lblRecordCount = new QLabel(statusBar());
    m_lblRecordCount->setObjectName(QStringLiteral("lblRecordCount"));
    m_lblSelectedCount = new QLabel(statusBar());
    m_lblSelectedCount->setObjectName(QStringLiteral("lblSelectedCount"));
    // The record count label takes stretch 1 and the selected count sits at its right.
    statusBar()->addPermanentWidget(m_lblRecordCount, 1);
    statusBar()->addPermanentWidget(m_lblSelectedCount);
    // Several clerks may share one server: each sees which one this is.
    if (const QString database = serverStatus(AppDir); !database.isEmpty()) {
        auto *label = new QLabel(database, statusBar());
        label->setObjectName(QStringLiteral("lblDatabase"));
        statusBar()->addPermanentWidget(label);
    }

    connect(m_btnAddNew, &QPushButton::clicked, this, &TfrmMain::btnAddNewClick);
    connect(m_btnDelete, &QPushButton::clicked, this, &TfrmMain::btnDeleteClick);
    connect(m_btnQuery, &QPushButton::clicked, this, &TfrmMain::btnQueryClick);
    connect(m_btnFieldSelection, &QPushButton::clicked, this, &TfrmMain::btnFieldSelectionClick);
    connect(m_btnSaveOK, &QPushButton::clicked, this, &TfrmMain::btnSaveOKClick);
    connect(m_grid, &QTableView::clicked, this, &TfrmMain::DBGridEhGRXXCellClick);
    // Double-click runs the same path as the edit button, including writing any pending flag
    // choice first.
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmMain::btnAddNewClick);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &TfrmMain::sortGrid);
    // The filter catches Select All and Enter on the grid before the view handles them.
    m_grid->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack, and exec blocks until it closes; it offers only the history
    // action.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_grid);
        menu.setObjectName(QStringLiteral("pmGrid"));
        menu.addAction(action(QStringLiteral("acHistory")));
        menu.exec(m_grid->viewport()->mapToGlobal(at));
    });
    for (StatusRadioGroup *group : {m_DBrgZGSC, m_DBrgZGPS, m_DBrgZK}) {
        // A choice only marks the flags as pending; writeFlags stores them later, when the row
        // changes or postPendingFlags runs.
        connect(group, &StatusRadioGroup::chosen, this, [this]() { m_flagsPending = true; });
        group->setEnabled(false);
    }
    connect(m_locateBar, &LocateBar::find, this, &TfrmMain::locate);
    // Closing the locate bar gives keyboard focus back to the grid.
    connect(m_locateBar, &LocateBar::closed, m_grid, [this]() { m_grid->setFocus(); });
}

// Call this once after construction. Setting the model gives the view its selection model, so the
// selection connections can only be made here, after setModel.
void TfrmMain::useForms(TfrmQueryTj *queryBuilder, TfrmPersonInfoAddon *wizard)
{
    m_queryBuilder = queryBuilder;
    m_wizard = wizard;
    // The grid shows the data module's record query for the whole run.
    GrxxQueryModel *model = DataM->qryGrxx();
    m_grid->setModel(model);
    // The delegate's callback returns no flags while the row's z_shbz cell has no valid value, and
    // otherwise the three flag strings.
    m_grid->setItemDelegate(new FlagDotDelegate(
        [model](int row) -> std::optional<FlagValues> {
            // Columns are looked up by name on each call, so hidden or reordered columns do not
            // shift which values are read.
            const int column = model->columnIndex(QStringLiteral("z_shbz"));
            if (!model->value(row, column).isValid())
                return std::nullopt;
            auto flag = [&](const char *name) {
                return model->value(row, model->columnIndex(QString::fromLatin1(name))).toString();
            };
            return FlagValues{flag("z_shbz"), flag("z_psbz"), flag("z_zkbz")};
        },
        m_grid));
    // The previous row is passed on so that a pending choice is written to the row being left, not
    // to the new one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                currentRowChanged(current.row(), previous.row());
            });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::showSelectedCount);
    // A reset replaces every row, so a pending choice no longer has a row to belong to and is
    // dropped.
    connect(model, &QAbstractItemModel::modelReset, this, [this]() {
        m_flagsPending = false;
        showCurrentFlags();
        showRecordCount();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this]() {
        showRecordCount();
        showSelectedCount();
    });
    // The current row's flags arrive with its page.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &first, const QModelIndex &last) {
        const int row = m_grid->currentIndex().row();
        // This is skipped while a choice is pending, so arriving data does not overwrite the
        // clerk's unsaved choice in the groups.
        if (!m_flagsPending && row >= first.row() && row <= last.row())
            showCurrentFlags();
    });
    // Reported once the fetch's own work is over, not in the middle of it.
    connect(model, &GrxxQueryModel::fetchFailed, this, &TfrmMain::reportFetchFailure, Qt::QueuedConnection);

    // The action is also added to the window itself (QWidget::addAction below), because a shortcut
    // only fires for an action that a widget holds. WindowShortcut lets Find work from any child
    // of the window.
    auto *locate = addAction("acLocate", QStringLiteral("定位"));
    locate->setShortcut(QKeySequence::Find);
    locate->setShortcutContext(Qt::WindowShortcut);
    QWidget::addAction(locate);
    connect(locate, &QAction::triggered, m_locateBar, &LocateBar::open);
}

// This hides QWidget::addAction. It only creates a parented, named action for action() to find,
// and it does not add the action to the widget.
QAction *TfrmMain::addAction(const char *name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void TfrmMain::buildActions()
{
    // Actions are created here and later found by name, both for their connections and by
    // buildMenu; each name must be unique among the window's QAction children.
    addAction("acExportToExcel", QStringLiteral("输出到excel"));
    connect(addAction("actExit", QStringLiteral("退出")), &QAction::triggered, this, &TfrmMain::actExitExecute);
    addAction("acImport", QStringLiteral("导入"));
    addAction("acExport", QStringLiteral("导出"));
    addAction("acUpgradeCode", QStringLiteral("更新代码"));
    addAction("acReportByType", QStringLiteral("评审信息汇总"));
    addAction("acReportByType2", QStringLiteral("资格审查信息汇总"));
    addAction("acTrans", QStringLiteral("生成转送表"));
    addAction("acAnnounce", QStringLiteral("生成任职资格通知"));
    connect(addAction("acHelp", QStringLiteral("帮助")), &QAction::triggered, this, &TfrmMain::acHelpExecute);
    connect(action(QStringLiteral("acImport")), &QAction::triggered, this, &TfrmMain::acImportExecute);
    connect(action(QStringLiteral("acExport")), &QAction::triggered, this, &TfrmMain::acExportExecute);
    connect(action(QStringLiteral("acUpgradeCode")), &QAction::triggered, this, &TfrmMain::acUpgradeCodeExecute);
    connect(action(QStringLiteral("acReportByType")), &QAction::triggered, this, &TfrmMain::acReportByTypeExecute);
    connect(action(QStringLiteral("acReportByType2")), &QAction::triggered, this, &TfrmMain::acReportByType2Execute);
    connect(action(QStringLiteral("acExportToExcel")), &QAction::triggered, this, &TfrmMain::acExportToExcelExecute);
    connect(action(QStringLiteral("acTrans")), &QAction::triggered, this, &TfrmMain::acTransExecute);
    connect(action(QStringLiteral("acAnnounce")), &QAction::triggered, this, &TfrmMain::acAnnounceExecute);
    connect(addAction("acHistory", QStringLiteral("修改历史")), &QAction::triggered, this, &TfrmMain::acHistoryExecute);
    connect(addAction("acRestoreBackup", QStringLiteral("恢复备份")), &QAction::triggered, this,
            &TfrmMain::acRestoreBackupExecute);
    connect(addAction("acUndoImport", QStringLiteral("撤销上次导入")), &QAction::triggered, this,
            &TfrmMain::acUndoImportExecute);
}

// findChild returns null when no action has that name; every caller here assumes that the name
// exists.
QAction *TfrmMain::action(const QString &objectName) const { return findChild<QAction *>(objectName); }

void TfrmMain::buildMenu()
{
    // A menu item shows its own caption where it has one, else its action's.
    auto item = [this](QMenu *menu, const char *name, const char *actionName, const QString &caption = {}) {
        QAction *target = action(QString::fromLatin1(actionName));
        QAction *entry = menu->addAction(caption.isEmpty() ? target->text() : caption);
        entry->setObjectName(QString::fromLatin1(name));
        entry->setEnabled(target->isEnabled());
        connect(target, &QAction::changed, entry, [entry, target]() { entry->setEnabled(target->isEnabled()); });
        connect(entry, &QAction::triggered, target, &QAction::trigger);
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    item(file, "mmExportToExcel", "acExportToExcel");
    file->addSeparator();
    item(file, "mmExit", "actExit");
    QMenu *data = menuBar()->addMenu(QStringLiteral("数据(&D)"));
    item(data, "mmImport", "acImport");
    item(data, "mmExport", "acExport");
    data->addSeparator();
    item(data, "mmUpgradeCode", "acUpgradeCode", QStringLiteral("查看代码"));
    data->addSeparator();
    item(data, "mmHistory", "acHistory");
    item(data, "mmRestoreBackup", "acRestoreBackup");
    item(data, "mmUndoImport", "acUndoImport");
    QMenu *reports = menuBar()->addMenu(QStringLiteral("报表查询(&R)"));
    item(reports, "mmReportByType", "acReportByType");
    item(reports, "N2", "acReportByType2");
    item(reports, "mmTrans", "acTrans", QStringLiteral("生成情况登记表"));
    item(reports, "mmAnnounce", "acAnnounce");
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    // About has no named action and is connected directly.
    QAction *about = help->addAction(QStringLiteral("关于(&A)"));
    about->setObjectName(QStringLiteral("mmAbout"));
    connect(about, &QAction::triggered, this, &TfrmMain::mmAboutClick);
}

// FormShow runs only for the first show event; m_shown keeps later show events from rebuilding the
// legend and reloading the codes.
void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The import, export, backup and code handlers also call this after reconnecting, so the status
// code lists are read again from the new connection.
void TfrmMain::FormShow()
{
    setWindowTitle(QStringLiteral("评审版 V1.0 build081014"));
    // Clearing first keeps repeated calls from appending the legend twice.
    m_rdtHint->clear();
    const QPair<QString, QColor> legend[] = {
        {QStringLiteral("审核未通过"), Blue}, {QStringLiteral("评审未通过"), Red}, {QStringLiteral("被暂扣"), Green}};
    for (const auto &[text, colour] : legend) {
        // setTextColor applies to the text appended next, so each legend line gets its own colour.
        m_rdtHint->setTextColor(colour);
        m_rdtHint->append(text);
    }
    fillStatusGroups();
}

QString TfrmMain::recordCountText() const { return m_lblRecordCount->text(); }

// Each group's items come from its own code table. The first load that fails is logged and ends
// the loop, so later groups keep their previous items and showCurrentFlags is not called.
void TfrmMain::fillStatusGroups()
{
    const QPair<StatusRadioGroup *, QString> groups[] = {{m_DBrgZGSC, QStringLiteral("T_DM_GRJBXX00_SHBZ")},
                                                         {m_DBrgZGPS, QStringLiteral("T_DM_GRJBXX00_PSBZ")},
                                                         {m_DBrgZK, QStringLiteral("T_DM_GRJBXX00_ZKBZ")}};
    for (const auto &[group, table] : groups) {
        QList<QPair<QString, QString>> items;
        QString error;
        if (!loadStatusCodes(DataM->ADOConnection(), table, items, &error)) {
            LogError(QStringLiteral("初始化界面失败！"), error);
            return;
        }
        group->setItems(items);
    }
    showCurrentFlags();
}

// With "查询全部" checked, the always-true condition " 1=1 " is written to the condition file and the
// builder is skipped. Otherwise refresh runs only when the builder reports a new condition. Column
// 0 is set to 60 pixels in every case, which overrides the width that refresh's AutoFitColumns
// gave it.
void TfrmMain::btnQueryClick()
{
    if (m_chkQueryAll->isChecked()) {
        QString error;
        if (!writeGbkLines(QueryConFile, {QStringLiteral(" 1=1 ")}, &error)) {
            LogError(QStringLiteral("无法打开数据表，请重新定制查询"), error);
            return;
        }
        refresh();
    } else if (m_queryBuilder && customiseQueryCondition(*m_queryBuilder)) {
        refresh();
    }
    m_grid->setColumnWidth(0, 60);
}

// A pending choice is written before reopening, because reopening replaces the rows and the choice
// would otherwise be lost. The wait cursor is restored before any error dialog appears.
void TfrmMain::refresh()
{
    postPendingFlags();
    GrxxQueryModel *model = DataM->qryGrxx();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = DataM->OpenGrxxTable();
    QGuiApplication::restoreOverrideCursor();
    if (!opened) {
        LogError(DataM->failure());
        LogError(QStringLiteral("无法打开数据表，请重新定制查询"), QStringLiteral("the record query did not open"));
        return;
    }
    // Column visibility is reset from GrxxHiddenColumns by name on every refresh, which discards
    // choices made in the field selection dialog.
    for (int c = 0; c < model->columnCount(); ++c)
        m_grid->setColumnHidden(c, GrxxHiddenColumns().contains(model->columnName(c)));
    {
        // The records keep their order; the heading shows it again.
        QHeaderView *header = m_grid->horizontalHeader();
        // The blocker stops the restored indicator from emitting sortIndicatorChanged, which would
        // run sortGrid and sort the rows again.
        const QSignalBlocker quiet(header);
        header->setSortIndicator(model->sortColumn(), model->sortOrder());
    }
    AutoFitColumns(m_grid);
    // The first row becomes current so that the groups show its flags; an empty result leaves no
    // current row and the groups disabled.
    if (model->rowCount() > 0)
        m_grid->setCurrentIndex(model->index(0, 0));
    showRecordCount();
    showSelectedCount();
}

void TfrmMain::showRecordCount()
{
    const GrxxQueryModel *model = DataM ? DataM->qryGrxx() : nullptr;
    // While no query is open the label is blank rather than showing a count of zero.
    if (!model || !model->isOpen()) {
        m_lblRecordCount->clear();
        return;
    }
    // For example, 25 rows give "   目前共有25条记录".
    m_lblRecordCount->setText(QStringLiteral("   目前共有") + QString::number(model->rowCount())
                              + QStringLiteral("条记录"));
}

void TfrmMain::showSelectedCount()
{
    const GrxxQueryModel *model = DataM ? DataM->qryGrxx() : nullptr;
    if (!model || !model->isOpen()) {
        m_lblSelectedCount->clear();
        return;
    }
    m_lblSelectedCount->setText(QStringLiteral("已选中") + QString::number(selectedRowCount())
                                + QStringLiteral("条记录   "));
}

// previous is -1 when no row was current before. A failed write is logged, and the pending flag is
// cleared anyway, so the choice is not retried.
void TfrmMain::currentRowChanged(int, int previous)
{
    if (m_flagsPending && previous >= 0)
        writeFlags(previous);
    m_flagsPending = false;
    showCurrentFlags();
}

// "known" needs the row's first value to be valid, which happens only once its page has arrived.
// An unloaded row gets one deferred load; when it runs, the load is skipped if the clerk has moved
// on or the row arrived meanwhile. While unknown, the groups are disabled and set to empty values.
void TfrmMain::showCurrentFlags()
{
    const GrxxQueryModel *model = DataM ? DataM->qryGrxx() : nullptr;
    const int row = m_grid->currentIndex().row();
    const bool known = model && model->isOpen() && row >= 0 && model->value(row, 0).isValid();
    if (model && model->isOpen() && row >= 0 && !model->isRowLoaded(row)) {
        // Read at once, outside the model's own signals, as the clerk may
        // choose at any moment.
        QTimer::singleShot(0, this, [this, row]() {
            GrxxQueryModel *m = DataM ? DataM->qryGrxx() : nullptr;
            if (m && m_grid->currentIndex().row() == row && !m->isRowLoaded(row) && m->loadRows(row, row))
                showCurrentFlags();
        });
    }
    for (StatusRadioGroup *group : {m_DBrgZGSC, m_DBrgZGPS, m_DBrgZK})
        group->setEnabled(known);
    auto flag = [&](const char *name) {
        return known ? model->value(row, model->columnIndex(QString::fromLatin1(name))).toString() : QString();
    };
    m_DBrgZGSC->setValue(flag("z_shbz"));
    m_DBrgZGPS->setValue(flag("z_psbz"));
    m_DBrgZK->setValue(flag("z_zkbz"));
}

bool TfrmMain::writeFlags(int row)
{
    // When the codes are not current nothing is written and m_flagsPending is left as it is; each
    // caller in this file clears it afterwards.
    Failure stale;
    if (!DataM->codesCurrent(stale)) {
        LogError(stale);
        return false;
    }
    QString error;
    if (!DataM->qryGrxx()->setFlags(row, m_DBrgZGSC->value(), m_DBrgZGPS->value(), m_DBrgZK->value(), &error)) {
        LogError(QStringLiteral("更新出错"), error);
        return false;
    }
    m_flagsPending = false;
    return true;
}

// The flag is cleared on every path, including a failed write and the case with no open query or
// no current row.
void TfrmMain::postPendingFlags()
{
    const int row = m_grid->currentIndex().row();
    if (m_flagsPending && DataM && DataM->isGrxxOpen() && row >= 0)
        writeFlags(row);
    m_flagsPending = false;
}

// The error text starts as a default message for when no record is open; a failed loadRows
// replaces it with its own reason.
void TfrmMain::btnSaveOKClick()
{
    const int row = m_grid->currentIndex().row();
    GrxxQueryModel *model = DataM->qryGrxx();
    // The groups must hold the row's own flags before they are written.
    QString error = QStringLiteral("no record is open");
    if (DataM->isGrxxOpen() && row >= 0 && !model->isRowLoaded(row) && model->loadRows(row, row, &error))
        showCurrentFlags();
    // A disabled first group means showCurrentFlags could not confirm the row's values, so nothing
    // is written.
    if (!DataM->isGrxxOpen() || row < 0 || !m_DBrgZGSC->isEnabled()) {
        LogError(QStringLiteral("更新出错"), error);
        return;
    }
    // The colours change only after the write succeeds.
    if (writeFlags(row))
        recolourStatusGroups();
}

void TfrmMain::DBGridEhGRXXCellClick(const QModelIndex &) { recolourStatusGroups(); }

// A group whose value is "1" is drawn in black and any other value in its legend colour. For
// example, a 暂扣 value of "0" is drawn in green.
void TfrmMain::recolourStatusGroups()
{
    const QPair<StatusRadioGroup *, QColor> groups[] = {{m_DBrgZGSC, Blue}, {m_DBrgZGPS, Red}, {m_DBrgZK, Green}};
    for (const auto &[group, colour] : groups)
        group->setTextColor(group->value() == QLatin1String("1") ? QColor(Qt::black) : colour);
}

// Enter opens the editor only when a cell is current; all other keys go on to the default
// handling.
bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::SelectAll)) {
            selectAllRows();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_grid->currentIndex().isValid()) {
            btnAddNewClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The model sorts the rows itself. On failure the indicator is set back to the model's real sort
// column and order, with signals blocked so that this does not call sortGrid again.
void TfrmMain::sortGrid(int column, Qt::SortOrder order)
{
    GrxxQueryModel *model = DataM ? DataM->qryGrxx() : nullptr;
    if (!model || column < 0)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool sorted = model->sortBy(column, order, &error);
    QGuiApplication::restoreOverrideCursor();
    if (!sorted) {
        QHeaderView *header = m_grid->horizontalHeader();
        const QSignalBlocker quiet(header);
        header->setSortIndicator(model->sortColumn(), model->sortOrder());
        LogError(QStringLiteral("排序时出错"), error);
        return;
    }
    // Scrolling to the top shows the start of the newly ordered rows.
    m_grid->scrollToTop();
}

bool TfrmMain::locate(const QString &text)
{
    GrxxQueryModel *model = DataM ? DataM->qryGrxx() : nullptr;
    if (!model || !model->isOpen()) {
        m_locateBar->setNotFound(true);
        return false;
    }
    const QModelIndex current = m_grid->currentIndex();
    QString error;
    // The search starts just after the current row, so pressing Find again moves on to the next
    // match; it starts at row 0 when no cell is current.
    const int row = model->findRow(text, current.isValid() ? current.row() + 1 : 0, &error);
    // An error is logged, but the returned row is still used, and a negative row marks the bar as
    // not found.
    if (!error.isEmpty())
        LogError(QStringLiteral("定位时出错"), error);
    m_locateBar->setNotFound(row < 0);
    if (row < 0)
        return false;
    // The current column is kept and hidden columns are skipped to the right. For example, from
    // column 2 with columns 2 and 3 hidden the result is column 4. The walk stops at the last
    // column even when that column is hidden.
    int column = current.isValid() ? current.column() : 0;
    while (column < model->columnCount() - 1 && m_grid->isColumnHidden(column))
        ++column;
    const QModelIndex target = model->index(row, column);
    // NoUpdate moves the current cell without changing the selection.
    m_grid->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    m_grid->scrollTo(target, QAbstractItemView::PositionAtCenter);
    return true;
}

void TfrmMain::reportFetchFailure(const QString &detail)
{
    // This arrives through a queued connection, so the dialog opens only after the fetch's own
    // call stack has unwound.
    LogError(QStringLiteral("打开个人基本情况信息时出错，请重新启动程序！"), detail);
}

// The current cell moves to the first row before everything is selected.
void TfrmMain::selectAllRows()
{
    const QAbstractItemModel *model = m_grid->model();
    if (!model || model->rowCount() == 0)
        return;
    // One range, however many rows: never a walk over them.
    m_grid->setCurrentIndex(model->index(0, 0));
    m_grid->selectAll();
}

namespace {

// The selected rows as sorted ranges that neither overlap nor touch.
QList<QPair<int, int>> selectedRanges(const QItemSelectionModel *selection)
{
    QList<QPair<int, int>> ranges;
    if (!selection)
        return ranges;
    for (const QItemSelectionRange &range : selection->selection())
        ranges.append({range.top(), range.bottom()});
    // Ranges are sorted by top, and each range that starts at most one row past the previous
    // bottom is joined to it. For example, (5,7), (2,3) and (4,4) sort to (2,3), (4,4), (5,7) and
    // merge into (2,7).
    std::sort(ranges.begin(), ranges.end());
    QList<QPair<int, int>> merged;
    for (const auto &range : std::as_const(ranges)) {
        if (!merged.isEmpty() && range.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, range.second);
        else
            merged.append(range);
    }
    return merged;
}

} // namespace

// The rows come out ascending and without duplicates; btnDeleteClick's binary_search and
// lower_bound depend on that.
QList<int> TfrmMain::selectedRows() const
{
    QList<int> rows;
    for (const auto &[top, bottom] : selectedRanges(m_grid->selectionModel())) {
        for (int row = top; row <= bottom; ++row)
            rows << row;
    }
    return rows;
}

// Counting the ranges avoids listing every row when a select-all covers a large result.
int TfrmMain::selectedRowCount() const
{
    int count = 0;
    for (const auto &[top, bottom] : selectedRanges(m_grid->selectionModel()))
        count += bottom - top + 1;
    return count;
}

// The question is asked even when no row is selected, and any answer but Yes stops here.
void TfrmMain::btnDeleteClick()
{
    const QList<int> rows = selectedRows();
    if (ui().message(QStringLiteral("确认要删除当前") + QString::number(rows.size()) + QStringLiteral("条记录？"),
                     QStringLiteral("选择"), MsgIcon::None, MsgButtons::YesNo)
        != MsgAnswer::Yes)
        return;
    if (rows.isEmpty())
        return;
    GrxxQueryModel *model = DataM->qryGrxx();
    auto deleted = [&rows](int row) { return std::binary_search(rows.begin(), rows.end(), row); };
    // As a dataset does: the row after the current one takes its place, or
    // the row before it at the end.
    const int current = m_grid->currentIndex().row();
    int next = -1;
    // When the current row is deleted, the new current row is the first surviving row after it, or
    // failing that the nearest surviving row before it; -1 means none survives.
    if (deleted(current)) {
        for (next = current + 1; next < model->rowCount() && deleted(next);)
            ++next;
        if (next >= model->rowCount()) {
            for (next = current - 1; next >= 0 && deleted(next);)
                --next;
        }
        // A choice for a row that goes is dropped with it.
        m_flagsPending = false;
    }
    // Any pending choice for a surviving current row is written now, while row indices still
    // match.
    postPendingFlags();
    QString error;
    if (!model->deleteRows(rows, &error)) {
        close();
        LogError(QStringLiteral("删除时出错"), error);
        return;
    }
    if (next >= 0) {
        // The target index drops by the number of deleted rows above it. For example, deleting
        // rows 2, 3 and 4 with row 3 current picks row 5; three deleted rows lie below 5, so the
        // new current row is 2.
        next -= static_cast<int>(std::lower_bound(rows.begin(), rows.end(), next) - rows.begin());
        const int column = std::max(m_grid->currentIndex().column(), 0);
        m_grid->selectionModel()->setCurrentIndex(model->index(next, column),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    showRecordCount();
}

// The dialog gets each column in model order with its current visibility, and its answer is
// applied back by position.
void TfrmMain::btnFieldSelectionClick()
{
    const GrxxQueryModel *model = DataM->qryGrxx();
    if (!DataM->isGrxxOpen()) {
        showMessage(QStringLiteral("请先查询定制，返回数据后在进行显示选择"), QStringLiteral("提示"), MsgIcon::Warning);
        return;
    }
    QList<GridColumn> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        columns.append(
            {model->columnName(c), model->headerData(c, Qt::Horizontal).toString(), !m_grid->isColumnHidden(c)});
    TfrmMainGridFieldSelection selection(columns, this);
    if (selection.exec() != QDialog::Accepted)
        return;
    const QList<GridColumn> chosen = selection.columns();
    for (int c = 0; c < chosen.size(); ++c)
        m_grid->setColumnHidden(c, !chosen.at(c).visible);
}

// Pending flags are written first. When no query is open the wizard gets no current number, and
// the grid is refreshed only when editing reports a change.
void TfrmMain::btnAddNewClick()
{
    postPendingFlags();
    std::optional<QString> current;
    if (DataM->isGrxxOpen())
        current = DataM->qryGrxx()->zjhm(m_grid->currentIndex().row());
    if (m_wizard && editCurrentRecord(this, DataM->ADOConnection(), *m_wizard, current))
        refresh();
}

// The first callback closes every data set before the export and the second reconnects and
// rebuilds the panel afterwards; import, backup restore, undo import and the code viewer pass the
// same pair.
void TfrmMain::acExportExecute()
{
    postPendingFlags();
    kvam::acExportExecute([]() { DataM->CloseAllDataSet(); },
                          [this]() {
                              DataM->reconnect();
                              FormShow();
                          });
}

void TfrmMain::acImportExecute()
{
    postPendingFlags();
    kvam::acImportExecute(
        this, []() { DataM->CloseAllDataSet(); },
        [this]() {
            DataM->reconnect();
            FormShow();
        });
}

void TfrmMain::acHistoryExecute()
{
    // History needs an open query and a current row, and a restore from the dialog triggers a
    // refresh.
    const int row = m_grid->currentIndex().row();
    if (!DataM->isGrxxOpen() || row < 0) {
        showMessage(QStringLiteral("请先选择要查看修改历史的人员"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    HistoryDialog dialog(DataM->ADOConnection(), DataM->qryGrxx()->zjhm(row), this);
    dialog.exec();
    if (dialog.restored())
        refresh();
}

void TfrmMain::acRestoreBackupExecute()
{
    BackupDialog dialog([]() { DataM->CloseAllDataSet(); },
                        [this]() {
                            DataM->reconnect();
                            FormShow();
                        },
                        this);
    dialog.exec();
}

void TfrmMain::acUndoImportExecute()
{
    // Only the latest import backup can be undone; without one the clerk is told so and nothing
    // changes.
    const std::optional<backups::Backup> last = backups::lastImport();
    if (!last) {
        showMessage(QStringLiteral("没有导入前的备份，无法撤销导入"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    restoreBackupAsked(
        *last, []() { DataM->CloseAllDataSet(); },
        [this]() {
            DataM->reconnect();
            FormShow();
        });
}

void TfrmMain::acExportToExcelExecute() { runExportToExcel(); }

void TfrmMain::acTransExecute() { runTrans(); }

void TfrmMain::acAnnounceExecute() { runAnnounce(this); }

void TfrmMain::acReportByTypeExecute()
{
    TfrmReport form(DataM->ADOConnection(), this);
    form.exec();
}

void TfrmMain::acReportByType2Execute()
{
    TfrmReport2 form(DataM->ADOConnection(), this);
    form.exec();
}

// After a code upgrade the program closes and skips the exit question.
void TfrmMain::acUpgradeCodeExecute()
{
    postPendingFlags();
    bool upgraded = false;
    TfrmCodeList viewer({[]() { DataM->CloseAllDataSet(); },
                         [this]() {
                             DataM->reconnect();
                             FormShow();
                         },
                         [&upgraded]() { upgraded = true; }},
                        this);
    viewer.exec();
    if (upgraded) {
        m_skipExitQuestion = true;
        close();
    }
}

bool TfrmMain::FormCloseQuery() { return askYesNo(QStringLiteral("是否确认要退出程序"), QStringLiteral("选择")); }

void TfrmMain::actExitExecute() { close(); }

void TfrmMain::mmAboutClick()
{
    TfrmAbout about(this);
    about.exec();
}

// The help file is expected in the application directory.
void TfrmMain::acHelpExecute() { documentOpener().open(AppDir + QStringLiteral("/qorn.chm")); }

// Pending flags are written only once closing is confirmed; an ignored close leaves them pending.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (m_skipExitQuestion || FormCloseQuery()) {
        postPendingFlags();
        event->accept();
    } else
        event->ignore();
}

} // namespace kvam
