/*
 * The query condition dialog: a grid of condition rows, edited through one set of editor widgets
 * placed over the current row. The editors live in the grid's viewport and are positioned on the
 * cells by placeEditors. commitEditors writes them back to m_editingRow and loadEditors fills them
 * from the current row, so moving between rows is always commit, hide, clear, place, load and
 * show. m_updating keeps programmatic cell changes from moving the editors, and m_moving keeps
 * connector signals quiet while the editors move. OK builds the condition with
 * buildConditionLines, writes it to QueryConFile and sets tag 1; cancel sets tag 0.
 */
#include "browse/gui/comquery.h"

#include "app/gui/FormRoutines.h"
#include "app/untGlobal.h"
#include "edit/PickKinds.h"
#include "edit/gui/CodedEdit.h"
#include "edit/gui/untList.h"
#include "platform/GbkText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kvam {

namespace {

enum Column { NotColumn, FieldColumn, OpColumn, ValueColumn, ConnectorColumn, ColumnCount };

// The value cell also keeps the code picked for its value.
constexpr int CodeRole = Qt::UserRole;

// Editable, so the cell can hold text that is not in the list, and NoInsert, so typed text is
// never added to the list. The index -1 starts the combo empty.
QComboBox *makeCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

bool isEscape(QEvent *event)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TfrmQueryTj::TfrmQueryTj(QWidget *parent) : TaggedDialog(parent)
{
    setObjectName(QStringLiteral("frmQueryTj"));
    setWindowTitle(QStringLiteral("请定制查询条件"));
    // No title-bar buttons: "取 消" is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Its size is the smallest; a taller builder shows more rows.
    setMinimumSize(459, 250);
    resize(459, 250);

    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral(" 否"), QStringLiteral("查询项目"), QStringLiteral("关系符"),
                                       QStringLiteral("查询内容"), QStringLiteral("逻辑")});
    const int widths[] = {50, 120, 80, 100, 50};
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setHighlightSections(false);
    // The narrow fixed column at the left: the handle for dragging rows.
    m_grid->verticalHeader()->setFixedWidth(10);
    m_grid->verticalHeader()->setDefaultSectionSize(26);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The grid's own editing is off because the overlaid widgets do all the editing.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    QWidget *viewport = m_grid->viewport();
    // The editors are children of the viewport, so the viewport coordinates from visualRect place
    // them exactly on the cells.
    m_not = new QCheckBox(QStringLiteral("Not"), viewport);
    m_not->setObjectName(QStringLiteral("CheckBox_not"));
    m_not->setAutoFillBackground(true);
    m_field = makeCombo(viewport, "ComboBox_zdm", {});
    m_op = makeCombo(viewport, "ComboBox_ysf", queryOperators());
    m_value = new QLineEdit(viewport);
    m_value->setObjectName(QStringLiteral("Edit_value1"));
    m_connector = makeCombo(viewport, "ComboBox_lj", {QStringLiteral("AND"), QStringLiteral("OR")});

    m_ok = new QPushButton(QStringLiteral("确 定"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn1"));
    m_cancel = new QPushButton(QStringLiteral("取 消"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *button : {m_ok, m_cancel})
        button->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addSpacing(24);
    bottom->addWidget(m_cancel);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    connect(m_ok, &QPushButton::clicked, this, &TfrmQueryTj::BitBtn1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmQueryTj::BitBtn2Click);
    connect(m_field, &QComboBox::currentTextChanged, this, &TfrmQueryTj::ComboBox_zdmExit);
    connect(m_op, &QComboBox::currentTextChanged, this, &TfrmQueryTj::ComboBox_zdmExit);
    connect(m_connector, &QComboBox::activated, this, &TfrmQueryTj::ComboBox_ljClick);
    connect(m_grid, &QTableWidget::cellClicked, this, [this]() { StringGrid1Click(); });
    // Programmatic moves made while m_updating is set do not move the editors; setCurrentRow and
    // setRows rely on this.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this]() {
        if (!m_updating)
            StringGrid1Click();
    });
    connect(m_grid->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { moveRow(from, to); });
    // Scrolling moves the cells under the editors, so the editors are re-placed while they are
    // shown.
    auto replace = [this]() {
        if (m_editorsShown)
            placeEditors();
    };
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, replace);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, replace);

    // The combos' line edits are watched too, because key and focus events in an editable combo
    // arrive at its line edit.
    for (QObject *watched :
         std::initializer_list<QObject *>{m_grid, m_not, m_field, m_field->lineEdit(), m_op, m_op->lineEdit(), m_value,
                                          m_connector, m_connector->lineEdit()})
        watched->installEventFilter(this);
}

void TfrmQueryTj::showEvent(QShowEvent *event)
{
    TaggedDialog::showEvent(event);
    // Only a show made by the program resets the builder; a spontaneous show from the window
    // system, such as a restore, keeps the rows.
    if (!event->spontaneous()) {
        centreOnDesktop(this);
        FormShow();
    }
}

void TfrmQueryTj::FormShow()
{
    // Each opening starts over: tag 0 and empty multi-pick slots. The old condition file is
    // deleted so that BitBtn1Click's existence check reflects only its own write.
    setTag(0);
    clearSlots(PickedZYJSZG);
    clearSlots(PickedCSZY);
    if (QFile::exists(QueryConFile))
        QFile::remove(QueryConFile);

    m_editingRow = 0;
    setRows({QueryConditionRow{}});
    clearEditors();
    m_field->clear();
    // The field list comes from QueryFields, so it is empty unless fillQueryFields ran first.
    for (int i = 0; i < QueryFieldCount; ++i)
        m_field->addItem(QueryFields[i].DisplayName);
    m_field->setCurrentIndex(-1);
    setCurrentRow(0);
    placeEditors();
    showEditors();
}

QList<QueryConditionRow> TfrmQueryTj::rows() const
{
    QList<QueryConditionRow> rows;
    // A missing item reads as an empty text.
    auto cell = [this](int r, int c) {
        const QTableWidgetItem *item = m_grid->item(r, c);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        const QTableWidgetItem *value = m_grid->item(r, ValueColumn);
        rows.append({cell(r, NotColumn), cell(r, FieldColumn), cell(r, OpColumn), cell(r, ValueColumn),
                     cell(r, ConnectorColumn), value ? value->data(CodeRole).toString() : QString()});
    }
    return rows;
}

void TfrmQueryTj::setRows(const QList<QueryConditionRow> &rows)
{
    // Rebuilding changes the current cell; m_updating stops those changes from moving the editors.
    m_updating = true;
    m_grid->setRowCount(0);
    for (const QueryConditionRow &row : rows)
        appendRow(row);
    m_updating = false;
}

void TfrmQueryTj::appendRow(const QueryConditionRow &row)
{
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    // The fixed column is only a handle: no row numbers in it.
    m_grid->setVerticalHeaderItem(r, new QTableWidgetItem(QString()));
    const QString texts[] = {row.notCell, row.field, row.op, row.value, row.connector};
    // Every cell gets an item, which commitEditors and loadEditors need because they use item()
    // without a null check.
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->setItem(r, c, new QTableWidgetItem(texts[c]));
    m_grid->item(r, ValueColumn)->setData(CodeRole, row.code);
}

void TfrmQueryTj::setCurrentRow(int row)
{
    m_updating = true;
    m_grid->setCurrentCell(row, FieldColumn);
    m_updating = false;
}

void TfrmQueryTj::clearEditors()
{
    m_not->setChecked(false);
    m_field->setCurrentIndex(-1);
    m_field->setEditText(QString());
    m_op->setCurrentIndex(-1);
    m_op->setEditText(QString());
    m_value->clear();
    m_valueCode.clear();
    m_connector->setCurrentIndex(-1);
    m_connector->setEditText(QString());
}

void TfrmQueryTj::placeEditors()
{
    // With no current row the editors go to row 0. Scrolling first keeps the row visible, so
    // visualRect gives an on-screen rectangle.
    const int row = std::max(0, m_grid->currentRow());
    m_grid->scrollTo(m_grid->model()->index(row, 0));
    QWidget *editors[] = {m_not, m_field, m_op, m_value, m_connector};
    for (int c = 0; c < ColumnCount; ++c)
        editors[c]->setGeometry(m_grid->visualRect(m_grid->model()->index(row, c)));
}

void TfrmQueryTj::showEditors()
{
    for (QWidget *editor : std::initializer_list<QWidget *>{m_not, m_field, m_op, m_value, m_connector})
        editor->show();
    m_editorsShown = true;
    m_field->setFocus();
    // Rows cannot be dragged while they are being edited; dragging would leave m_editingRow
    // pointing at the wrong row.
    m_grid->verticalHeader()->setSectionsMovable(false);
    ComboBox_zdmExit();
}

void TfrmQueryTj::hideEditors()
{
    for (QWidget *editor : std::initializer_list<QWidget *>{m_not, m_field, m_op, m_value, m_connector})
        editor->hide();
    m_editorsShown = false;
    m_connector->setEnabled(true);
    m_grid->verticalHeader()->setSectionsMovable(true);
    m_grid->setFocus();
}

void TfrmQueryTj::commitEditors(bool connectorAsTyped)
{
    if (!m_editorsShown || m_editingRow < 0 || m_editingRow >= m_grid->rowCount())
        return;
    // An incomplete row loses its connector when the editors leave it. connectorAsTyped keeps
    // whatever was typed, which OK uses so that buildConditionLines can check it.
    const bool complete = !m_field->currentText().isEmpty() && !m_op->currentText().isEmpty();
    QString connector;
    if (connectorAsTyped || complete)
        connector = m_connector->currentText();
    const QString texts[] = {m_not->isChecked() ? QStringLiteral("NOT") : QString(), m_field->currentText(),
                             m_op->currentText(), m_value->text(), connector};
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->item(m_editingRow, c)->setText(texts[c]);
    // The row is m_editingRow, not the current row, because the current row may already have moved
    // when the editors commit.
    m_grid->item(m_editingRow, ValueColumn)->setData(CodeRole, m_valueCode);
}

void TfrmQueryTj::loadEditors()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    auto cell = [this, row](int c) { return m_grid->item(row, c)->text(); };
    m_not->setChecked(cell(NotColumn) == QStringLiteral("NOT"));
    // Edit text rather than an index, so a cell text that is not in the list still shows.
    m_field->setEditText(cell(FieldColumn));
    m_op->setEditText(cell(OpColumn));
    m_value->setText(cell(ValueColumn));
    m_valueCode = m_grid->item(row, ValueColumn)->data(CodeRole).toString();
    m_connector->setEditText(cell(ConnectorColumn));
}

void TfrmQueryTj::moveEditorsToCurrentRow()
{
    // Hiding the editors ends the connector's editing, and an editable combo
    // then reports its typed text as chosen: that is not the user's choice.
    const QScopedValueRollback<bool> moving(m_moving, true);
    // The texts go to the old row before the editors move; m_editingRow changes only at the end,
    // after the new row is loaded.
    commitEditors();
    hideEditors();
    clearEditors();
    placeEditors();
    loadEditors();
    showEditors();
    m_editingRow = m_grid->currentRow();
}

void TfrmQueryTj::StringGrid1Click()
{
    const int current = m_grid->currentRow();
    if (current < 0)
        return;
    if (m_editorsShown) {
        // A click on the row already being edited changes nothing.
        if (current != m_editingRow)
            moveEditorsToCurrentRow();
        return;
    }
    clearEditors();
    placeEditors();
    loadEditors();
    showEditors();
    m_editingRow = current;
}

void TfrmQueryTj::ComboBox_zdmExit()
{
    // A connector is offered only once the row has a field and an operator, the same test
    // commitEditors uses.
    m_connector->setEnabled(!m_field->currentText().isEmpty() && !m_op->currentText().isEmpty());
}

void TfrmQueryTj::ComboBox_ljClick()
{
    // While the editors move, the combo reports its own text as chosen; that must not add rows.
    if (m_moving)
        return;
    const QString connector = m_connector->currentText();
    if (connector != QStringLiteral("AND") && connector != QStringLiteral("OR"))
        return;
    // An incomplete row cannot be linked to another row, so focus goes back to its field instead.
    if (m_field->currentText().isEmpty() || m_op->currentText().isEmpty()) {
        m_field->setFocus();
        return;
    }
    // Choosing a connector on the last row appends an empty row and makes it current. For example,
    // with rows 0 to 2 and row 2 being edited, row 3 is added, row 2 is committed, and the editors
    // move to row 3.
    if (m_grid->currentRow() == m_grid->rowCount() - 1) {
        m_updating = true;
        appendRow({});
        m_updating = false;
        setCurrentRow(m_grid->rowCount() - 1);
    }
    commitEditors();
    if (m_grid->currentRow() != m_editingRow)
        moveEditorsToCurrentRow();
}

void TfrmQueryTj::Edit_value1Click()
{
    const QString field = m_field->currentText();
    PickKind kind = PickKind::None;
    if (field == QStringLiteral("申报系列"))
        kind = PickKind::Series;
    else if (field == QStringLiteral("申报资格"))
        kind = PickKind::QueryQualification;
    else if (field == QStringLiteral("申报等级"))
        kind = PickKind::Level;
    else if (field == QStringLiteral("申报专业"))
        kind = PickKind::QuerySpeciality;
    // Only the four coded fields open a picker; a click on any other value does nothing.
    if (kind == PickKind::None)
        return;
    // The picked code stays with the row: several codes can share a name.
    SelectedName = m_value->text();
    SelectedCode = m_valueCode;
    showPicker(pickerPosition(m_value), kind, this);
    m_value->setText(SelectedName);
    m_valueCode = SelectedCode;
}

void TfrmQueryTj::deleteCurrentRow()
{
    QList<QueryConditionRow> all = rows();
    const int current = m_grid->currentRow();
    deleteConditionRow(all, current);
    setRows(all);
    // The same position is kept, limited to the new last row: deleting row 2 of three leaves row 1
    // current.
    setCurrentRow(std::min(current, m_grid->rowCount() - 1));
}

void TfrmQueryTj::purgeRows()
{
    QList<QueryConditionRow> all = rows();
    purgeIncompleteRows(all);
    setRows(all);
    // The current row is kept where it still exists, with -1 treated as row 0 and the result
    // limited to the new last row.
    setCurrentRow(std::min(std::max(0, m_grid->currentRow()), m_grid->rowCount() - 1));
}

void TfrmQueryTj::moveRow(int from, int to)
{
    // Put the header back in order and move the row's texts instead, so that
    // the grid's rows are always its visual order.
    {
        // Moving the section back would emit sectionMoved again and call moveRow recursively, so
        // the header's signals are blocked meanwhile.
        QSignalBlocker block(m_grid->verticalHeader());
        m_grid->verticalHeader()->moveSection(to, from);
    }
    QList<QueryConditionRow> all = rows();
    // QList::move gives the same order as the drag; for example, from 0 to 2 turns A B C into B C
    // A.
    all.move(from, to);
    setRows(all);
    setCurrentRow(to);
}

void TfrmQueryTj::BitBtn1Click()
{
    if (m_editorsShown)
        commitEditors(true);
    hideEditors();
    purgeRows();

    QList<QueryConditionRow> all = rows();
    const ConditionBuild build = buildConditionLines(all);
    // The rows are shown again even when the build fails, because it may have written AND into
    // empty connectors.
    setRows(all);
    if (!build.ok()) {
        // A refused build keeps the dialog open with the editors hidden, so the rows can be
        // corrected.
        ui().message(build.error, build.caption, build.icon, MsgButtons::Ok);
        return;
    }
    QStringList lines = build.lines;
    QString error;
    writeGbkLines(QueryConFile, lines, &error);
    // The first write is judged by whether the file exists afterwards. If it does not, a second
    // write is tried with 1=2 appended; only when that also fails is the error logged and the
    // dialog kept open.
    if (!QFile::exists(QueryConFile)) {
        lines << QStringLiteral("1=2");
        if (!writeGbkLines(QueryConFile, lines, &error)) {
            LogError(QStringLiteral("不能写入查询条件文件"), error);
            return;
        }
    }
    // Tag 1 tells the caller that a condition file was written.
    setTag(1);
    accept();
}

void TfrmQueryTj::BitBtn2Click()
{
    setTag(0);
    reject();
}

// Swallowing Esc here stops QDialog from rejecting on it; the event filter gives Esc its meaning
// inside the grid and the editors.
void TfrmQueryTj::keyPressEvent(QKeyEvent *event)
{
    // Escape belongs to the grid and the editors; it never closes the builder.
    if (event->key() == Qt::Key_Escape)
        return;
    TaggedDialog::keyPressEvent(event);
}

void TfrmQueryTj::closeEvent(QCloseEvent *event)
{
    // The window's own close is refused; the two buttons close the builder.
    if (event->spontaneous())
        event->ignore();
    else
        TaggedDialog::closeEvent(event);
}

QList<QWidget *> TfrmQueryTj::cellEditors() const { return {m_not, m_field, m_op, m_value, m_connector}; }

bool TfrmQueryTj::tabToCell(QObject *watched, bool forward)
{
    QList<QWidget *> cells = cellEditors();
    QWidget *cell = qobject_cast<QWidget *>(watched);
    // A combo's line edit stands for its combo, so Tab from the typed text moves on from the
    // combo.
    if (cell && qobject_cast<QComboBox *>(cell->parentWidget()))
        cell = cell->parentWidget();
    // The position is taken among all the editors first, so only an editor widget is handled;
    // anything else is left to normal Tab handling.
    const qsizetype at = cells.indexOf(cell);
    if (at < 0)
        return false;
    // Disabled editors are skipped, which is how Tab passes over the connector while the row is
    // incomplete.
    cells.removeIf([](QWidget *w) { return !w->isEnabled(); });
    const qsizetype from = cells.indexOf(cell);
    const qsizetype to = forward ? from + 1 : from - 1;
    if (to >= 0 && to < cells.size()) {
        cells.at(to)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // Past the row's last cell to the next row, before its first to the
    // row above; past the last row to 确 定.
    const int row = m_grid->currentRow() + (forward ? 1 : -1);
    // Backtab before row 0 is consumed and focus stays where it is.
    if (row < 0)
        return true;
    if (row >= m_grid->rowCount()) {
        m_ok->setFocus(Qt::TabFocusReason);
        return true;
    }
    setCurrentRow(row);
    moveEditorsToCurrentRow();
    if (forward) {
        m_not->setFocus(Qt::TabFocusReason);
    } else {
        // Going back into a row whose connector is disabled lands on its value instead.
        QWidget *last = m_connector->isEnabled() ? static_cast<QWidget *>(m_connector) : m_value;
        last->setFocus(Qt::BacktabFocusReason);
    }
    return true;
}

bool TfrmQueryTj::eventFilter(QObject *watched, QEvent *event)
{
    // Tab in the grid itself keeps its normal behaviour; Tab in an editor moves between cells and
    // rows.
    if (event->type() == QEvent::KeyPress && watched != m_grid) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && tabToCell(watched, key == Qt::Key_Tab))
            return true;
    }
    // Esc on the grid deletes the current row, or empties it when it is the only row.
    if (watched == m_grid && isEscape(event)) {
        hideEditors();
        deleteCurrentRow();
        return true;
    }
    // Enter on the connector works like choosing it from the list, so it can add a row and move to
    // it.
    if ((watched == m_connector || watched == m_connector->lineEdit()) && isEnter(event)) {
        ComboBox_ljClick();
        return true;
    }
    // Esc in any other editor ends editing and drops every row without a field or an operator; Esc
    // in the connector goes on to the base handling instead.
    if (watched != m_grid && watched != m_connector && watched != m_connector->lineEdit() && isEscape(event)) {
        hideEditors();
        purgeRows();
        return true;
    }
    // A click in the value opens the picker on release, after the line edit has handled the press.
    if (watched == m_value && event->type() == QEvent::MouseButtonRelease)
        Edit_value1Click();
    // Leaving the field or operator updates the connector's enabled state, which may have been
    // stale after typing.
    if ((watched == m_field || watched == m_op) && event->type() == QEvent::FocusOut)
        ComboBox_zdmExit();
    return TaggedDialog::eventFilter(watched, event);
}

} // namespace kvam
