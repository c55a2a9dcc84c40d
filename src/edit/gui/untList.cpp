/*
 * Shows one code table, chosen by the pick kind stored in the dialog's tag, either as a flat list
 * or as a tree, and records the chosen row's name and code. FormShow runs on each non-spontaneous
 * show and asks pickSource for the rows. It then fills only one of the two views and hides the
 * other. btnOKClick reads from whichever view is visible, so the visible view is the state that
 * links filling to answering. The tree path also keeps a pointer to the rows, so a leaf's stored
 * row index can be looked up. An event filter on both views turns Return, the first Down and typed
 * letters into OK, row selection and an initials search.
 */
#include "edit/gui/untList.h"

#include "app/gui/FormRoutines.h"
#include "app/untGlobal.h"
#include "edit/CodeTree.h"
#include "edit/PickKinds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kvam {

namespace {

// Tree items carry their index into the code rows under this role, so btnOKClick can fetch the
// whole row; list items carry name, code and mnemonic as columns instead.
constexpr int RowRole = Qt::UserRole;
constexpr int NameColumn = 0;
// The hidden mnemonic column that findByInitials compares against; it must stay the third of the
// header labels set in the constructor.
constexpr int PymColumn = 2;

// The list's grid lines: a line under each row, drawn over the row as the
// style paints it, so that a selected row keeps the style's colours.
class RowLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class paints first and the line goes on top at the bottom edge of the cell; save
    // and restore keep the grey pen from leaking into later painting.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xd0, 0xd0, 0xd0));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// Depth-first, one item per node: a null parent makes the item top-level in tree. node.row must be
// a valid index into rows, because at() is used both here and later in btnOKClick.
void addNodes(QTreeWidgetItem *parent, QTreeWidget *tree, const TCodeArray &rows, const QList<CodeTreeNode> &nodes)
{
    for (const CodeTreeNode &node : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, rows.at(node.row).mc);
        item->setData(0, RowRole, node.row);
        addNodes(item, tree, rows, node.children);
    }
}

} // namespace

TfrmSelection::TfrmSelection(QWidget *parent) : TaggedDialog(parent)
{
    setObjectName(QStringLiteral("frmSelection"));
    setWindowTitle(QStringLiteral("请选择"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(255, 306);

    m_lvCode = new QTreeWidget(this);
    m_lvCode->setObjectName(QStringLiteral("lvCode"));
    // The name shows; the code and the mnemonic ride along as hidden columns.
    m_lvCode->setColumnCount(3);
    m_lvCode->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("bm"), QStringLiteral("pym")});
    m_lvCode->setColumnHidden(1, true);
    m_lvCode->setColumnHidden(2, true);
    m_lvCode->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lvCode->setRootIsDecorated(false);
    m_lvCode->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvCode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Parented to the view, so it is deleted with it.
    m_lvCode->setItemDelegate(new RowLineDelegate(m_lvCode));

    m_tvCode = new QTreeWidget(this);
    m_tvCode->setObjectName(QStringLiteral("tvCode"));
    m_tvCode->setHeaderHidden(true);
    m_tvCode->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_btnOK = new QPushButton(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With neither button auto-default, no button presses itself on Return; Return in a view is
    // handled by eventFilter instead.
    for (QPushButton *button : {m_btnOK, m_btnCancel})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_lvCode);
    layout->addWidget(m_tvCode);
    layout->addLayout(buttons);

    connect(m_btnOK, &QPushButton::clicked, this, &TfrmSelection::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmSelection::btnCancelClick);
    // A double-click in either view acts exactly like OK, including the leaf-only rule of the
    // tree.
    connect(m_lvCode, &QTreeWidget::itemDoubleClicked, this, &TfrmSelection::btnOKClick);
    connect(m_tvCode, &QTreeWidget::itemDoubleClicked, this, &TfrmSelection::btnOKClick);
    // Lets eventFilter see key presses before the views handle them.
    m_lvCode->installEventFilter(this);
    m_tvCode->installEventFilter(this);
}

void TfrmSelection::showEvent(QShowEvent *event)
{
    TaggedDialog::showEvent(event);
    // A spontaneous show, such as the window system restoring the window, does not refill the
    // views, so the current selection survives.
    if (!event->spontaneous())
        FormShow();
}

void TfrmSelection::FormShow()
{
    // The tag holds a PickKind as an int, as showPicker passes it through ShowModalAt.
    const PickSource source = pickSource(static_cast<PickKind>(tag()));
    // With no rows, both views keep whatever they showed before.
    if (!source.rows)
        return;
    if (source.tree)
        InitTree(*source.rows);
    else
        InitList(*source.rows);
}

// Each row becomes columns mc, bm, pym, in the order of the header labels. Clearing the selection
// means OK answers nothing until the user picks a row.
void TfrmSelection::InitList(const TCodeArray &rows)
{
    m_tvCode->hide();
    m_lvCode->show();
    m_lvCode->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const TCodeStructure &row : rows)
        items << new QTreeWidgetItem(QStringList{row.mc, row.bm, row.pym});
    m_lvCode->addTopLevelItems(items);
    m_lvCode->clearSelection();
    m_lvCode->setFocus();
}

void TfrmSelection::InitTree(const TCodeArray &rows)
{
    m_lvCode->hide();
    m_tvCode->show();
    m_tvCode->clear();
    // Only the address is kept; the rows must outlive the dialog's use, since btnOKClick indexes
    // into them.
    m_treeRows = &rows;
    addNodes(nullptr, m_tvCode, rows, buildCodeTree(rows));
    m_tvCode->collapseAll();
    m_tvCode->clearSelection();
    m_tvCode->setFocus();
}

// Only the visible view is read. In the list, the name comes from column 0 and the code from
// hidden column 1. In the tree, a branch is ignored and the dialog stays open; a leaf's code comes
// from its stored row, and applyPick also receives that row.
void TfrmSelection::btnOKClick()
{
    if (m_lvCode->isVisible()) {
        const QList<QTreeWidgetItem *> selected = m_lvCode->selectedItems();
        if (!selected.isEmpty()) {
            SelectedName = selected.first()->text(0);
            SelectedCode = selected.first()->text(1);
        }
    } else if (m_treeRows) {
        const QList<QTreeWidgetItem *> selected = m_tvCode->selectedItems();
        if (!selected.isEmpty()) {
            QTreeWidgetItem *node = selected.first();
            // Only leaves answer.
            if (node->childCount() > 0)
                return;
            const TCodeStructure &row = m_treeRows->at(node->data(0, RowRole).toLongLong());
            SelectedName = node->text(0);
            SelectedCode = row.bm;
            applyPick(static_cast<PickKind>(tag()), row);
        }
    }
    // An empty selection leaves SelectedName as it was, so the dialog closes only when a name is
    // set.
    if (!SelectedName.isEmpty())
        accept();
}

void TfrmSelection::btnCancelClick() { reject(); }

// With m_typed "z" and a key "h" within the input interval, "zh" is tried first. If no row starts
// with it, "h" alone is tried, and on a match m_typed becomes "h". When no row matches either,
// nothing moves.
void TfrmSelection::findByInitials(const QString &letters)
{
    // Letters typed in quick succession make one search, as a view's own
    // keyboard search does; the names are Chinese, so it runs on z_pym.
    if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    // Restarted on every key, so the interval counts from the last key rather than the first.
    m_typing.start();
    for (const QString &search : {m_typed + letters, letters}) {
        for (int row = 0; row < m_lvCode->topLevelItemCount(); ++row) {
            QTreeWidgetItem *item = m_lvCode->topLevelItem(row);
            if (item->text(PymColumn).startsWith(search, Qt::CaseInsensitive)) {
                m_typed = search;
                m_lvCode->setCurrentItem(item);
                m_lvCode->scrollToItem(item);
                return;
            }
        }
    }
}

bool TfrmSelection::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_lvCode || watched == m_tvCode) && event->type() == QEvent::KeyPress) {
        auto *view = static_cast<QTreeWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Both keys are consumed and mean OK for either view.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnOKClick();
            return true;
        }
        // The view makes its first row current, unselected, when it gets
        // the focus; the first Down selects that row instead of passing it.
        if (key->key() == Qt::Key_Down && view->selectedItems().isEmpty() && view->topLevelItemCount() > 0) {
            view->setCurrentItem(view->topLevelItem(0), NameColumn);
            return true;
        }
        const QString text = key->text();
        // Only ASCII letters without Ctrl or Alt, and only in the list; Shift passes through, as
        // the comparison ignores case. The tree keeps the view's own keyboard handling.
        if (watched == m_lvCode && !text.isEmpty() && text.at(0).isLetter() && text.at(0).unicode() < 128
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            findByInitials(text);
            return true;
        }
    }
    // Every other event and watched object goes to the base class.
    return TaggedDialog::eventFilter(watched, event);
}

void showPicker(const QPoint &screenPos, PickKind kind, QWidget *parent)
{
    ShowModalAt<TfrmSelection>(screenPos, static_cast<int>(kind), parent);
}

} // namespace kvam
