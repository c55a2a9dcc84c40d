/*
 * Chooses import packages: a folder tree backed by a QFileSystemModel sits beside a list of the
 * current folder's subfolders and .ps files, with a path field, two import options and
 * Preview/OK/Cancel buttons. m_folder is the single current folder. Every way of moving — the
 * tree, the path field, opening a folder in the list — goes through setFolder, which updates the
 * path field, the tree and the list together. m_followFolder keeps the tree scrolled to the
 * current folder while the model loads, until the user clicks or scrolls the tree. OK writes the
 * options to ImportRejected and ImportUpdateStatus; Preview only passes them on.
 */
#include "exchange/gui/untImportFileSelect.h"

#include "app/untGlobal.h"
#include "exchange/PackageRuns.h"
#include "exchange/gui/ImportPreviewDialog.h"
#include "platform/Ui.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace kvam {

namespace {

// Every list item stores its absolute path under PathRole and whether it is a folder under
// FolderRole.
constexpr int PathRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;

// Uses the desktop when that location exists as a folder; otherwise uses the home folder.
QString defaultFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

} // namespace

TfrmImportFileSelect::TfrmImportFileSelect(QWidget *parent, const QString &startFolder) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportFileSelect"));
    setWindowTitle(QStringLiteral("选择需要导入的文件"));
    resize(680, 440);

    m_folders = new QFileSystemModel(this);
    // The tree model lists folders and drives only, never files, and leaves out "." and "..".
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Watching from the filesystem root lets any folder, on any drive, be found in the tree.
    m_folders->setRootPath(QDir::rootPath());

    // The path of the folder shown; a path typed here and Enter go there.
    m_edtPath = new QLineEdit;
    m_edtPath->setObjectName(QStringLiteral("edtPath"));
    // The completer uses the same folder model, so its suggestions are folders.
    m_edtPath->setCompleter(new QCompleter(m_folders, m_edtPath));

    m_tree = new QTreeView;
    m_tree->setObjectName(QStringLiteral("ShellTreeView"));
    m_tree->setModel(m_folders);
    m_tree->setHeaderHidden(true);
    // Only the name column stays visible; size, type and date are hidden.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        m_tree->hideColumn(column);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("ShellListView"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformItemSizes(true);

    auto *splitter = new QSplitter;
    splitter->addWidget(m_tree);
    splitter->addWidget(m_list);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);

    m_chkImportUnauthorityData = new QCheckBox(QStringLiteral("导入审查未通过的数据"));
    m_chkImportUnauthorityData->setObjectName(QStringLiteral("chkImportUnauthorityData"));
    m_chkUpdateStatus = new QCheckBox(QStringLiteral("更新审核|评审|暂扣状态"));
    m_chkUpdateStatus->setObjectName(QStringLiteral("chkUpdateStatus"));
    m_btnPreview = new QPushButton(QStringLiteral("预览"));
    m_btnPreview->setObjectName(QStringLiteral("btnPreview"));
    m_btnOk = new QPushButton(QStringLiteral("确定"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter confirms by default, except where eventFilter takes Enter in the path field or on a
    // folder in the list.
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("取消"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_chkImportUnauthorityData);
    bottom->addSpacing(16);
    bottom->addWidget(m_chkUpdateStatus);
    bottom->addStretch();
    bottom->addWidget(m_btnPreview);
    bottom->addWidget(m_btnOk);
    bottom->addWidget(m_btnCancel);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("路径")));
    top->addWidget(m_edtPath, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmImportFileSelect::btnOkClick);
    connect(m_btnPreview, &QPushButton::clicked, this, &TfrmImportFileSelect::btnPreviewClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmImportFileSelect::btnCancelClick);
    connect(m_list, &QListWidget::itemActivated, this, &TfrmImportFileSelect::listItemActivated);
    // Selecting a tree row moves to that folder. When showFolderInTree sets the same row,
    // setFolder sees the same folder and does nothing, which breaks the loop.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            setFolder(m_folders->filePath(current));
    });

    // The model reads and sorts folders lazily: keep the current folder in
    // sight as rows arrive, until the user moves about the tree by hand.
    const auto follow = [this]() {
        // The jump is queued, so it runs after the model has finished inserting or sorting rows.
        if (m_followFolder)
            QTimer::singleShot(0, this, &TfrmImportFileSelect::showFolderInTree);
    };
    connect(m_folders, &QFileSystemModel::rowsInserted, this, follow);
    connect(m_folders, &QFileSystemModel::layoutChanged, this, follow);
    // Mouse presses and wheel turns reach the tree's viewport, not the tree itself, so the filter
    // sits on the viewport.
    m_tree->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    m_edtPath->installEventFilter(this);

    // Opens on startFolder only if it is an existing folder.
    setFolder(QFileInfo(startFolder).isDir() ? startFolder : defaultFolder());
}

// The index is invalid while the model has not loaded the path yet; the next rowsInserted or
// layoutChanged tries again. The current index is set only when it differs, to avoid raising
// currentChanged for nothing.
void TfrmImportFileSelect::showFolderInTree()
{
    const QModelIndex index = m_folders->index(m_folder);
    if (!index.isValid())
        return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    if (m_tree->currentIndex() != index)
        m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

bool TfrmImportFileSelect::ShellListViewAddFolder(const QFileInfo &item)
{
    // For files, only the suffix counts: "a.PS" is listed, "a.psc" is not.
    return item.isDir() || item.fileName().endsWith(QStringLiteral(".ps"), Qt::CaseInsensitive);
}

void TfrmImportFileSelect::setFolder(const QString &path)
{
    // Comparing absolute paths makes a repeat move to the current folder do nothing, so the list
    // is not refilled.
    const QString folder = QDir(path).absolutePath();
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_edtPath->setText(QDir::toNativeSeparators(folder));
    showFolderInTree();
    fillList();
}

void TfrmImportFileSelect::goToPath(const QString &path)
{
    // Spaces around the text are trimmed and native separators are accepted.
    const QFileInfo target(QDir::fromNativeSeparators(path.trimmed()));
    if (target.isDir()) {
        // Following is switched back on because the user moved on purpose, even after scrolling
        // the tree.
        m_followFolder = true;
        setFolder(target.absoluteFilePath());
        return;
    }
    // A path that does not exist, or a file that is not a .ps package, only beeps.
    if (!target.isFile() || !ShellListViewAddFolder(target)) {
        ui().beep();
        return;
    }
    m_followFolder = true;
    setFolder(target.absolutePath());
    // Only the matching item is selected. It becomes the current item without changing the
    // selection.
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const bool chosen = item->data(PathRole).toString() == target.absoluteFilePath();
        item->setSelected(chosen);
        if (chosen)
            m_list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
}

void TfrmImportFileSelect::fillList()
{
    m_list->clear();
    // The icon provider is made once and shared by every call.
    static const QFileIconProvider icons;
    // Folders come first, then names ignoring case. Hidden entries are left out because
    // QDir::Hidden is not in the filter.
    const QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                                                               QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // The check keeps every folder, so it only filters files.
        if (!ShellListViewAddFolder(entry))
            continue;
        auto *item = new QListWidgetItem(icons.icon(entry), entry.fileName(), m_list);
        item->setData(PathRole, entry.absoluteFilePath());
        item->setData(FolderRole, entry.isDir());
    }
}

// Activating a file does nothing; only folders are opened.
void TfrmImportFileSelect::listItemActivated(QListWidgetItem *item)
{
    if (item->data(FolderRole).toBool()) {
        m_followFolder = true;
        setFolder(item->data(PathRole).toString());
    }
}

// Selected folders are skipped. The order is the list's order: by name, folders first.
QStringList TfrmImportFileSelect::selectedFiles() const
{
    QStringList files;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        if (item->isSelected() && !item->data(FolderRole).toBool())
            files << item->data(PathRole).toString();
    }
    return files;
}

// The options reach the import only through these globals, and only on OK.
void TfrmImportFileSelect::btnOkClick()
{
    ImportRejected = m_chkImportUnauthorityData->isChecked();
    ImportUpdateStatus = m_chkUpdateStatus->isChecked();
    accept();
}

// An empty selection only warns. The ticked options go straight to previewPackages and are not
// written to the globals.
void TfrmImportFileSelect::btnPreviewClick()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty()) {
        showMessage(QStringLiteral("您并为选择任何需要导入的数据!"), QStringLiteral("提示"), MsgIcon::Warning);
        return;
    }
    const QList<PackagePreview> previews =
        previewPackages(files, {m_chkImportUnauthorityData->isChecked(), m_chkUpdateStatus->isChecked()});
    ImportPreviewDialog dialog(previews, this);
    dialog.exec();
}

// Setting m_cancelled is what lets the caller tell a cancel apart from other ways the dialog
// closes.
void TfrmImportFileSelect::btnCancelClick()
{
    m_cancelled = true;
    reject();
}

bool TfrmImportFileSelect::eventFilter(QObject *watched, QEvent *event)
{
    // Any click or wheel turn in the tree stops following; moving by other means turns it back on.
    if (watched == m_tree->viewport() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel))
        m_followFolder = false;
    // Enter in the path field goes to the path; it does not confirm the
    // dialog.
    if (watched == m_edtPath && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            goToPath(m_edtPath->text());
            // Returning true consumes the key, so the default OK button does not fire.
            return true;
        }
    }
    // Enter on a folder opens it; it does not confirm the dialog.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QListWidgetItem *current = m_list->currentItem();
        // Enter on a file, or with no current item, is passed on, so it confirms the dialog.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current && current->data(FolderRole).toBool()) {
            listItemActivated(current);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmImportFileSelect::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Centring the current folder needs the view's real size.
    QTimer::singleShot(0, this, &TfrmImportFileSelect::showFolderInTree);
}

void TfrmImportFileSelect::keyPressEvent(QKeyEvent *event)
{
    // Esc goes through btnCancelClick so that m_cancelled is set; QDialog's own Esc would reject
    // without setting it.
    if (event->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kvam
