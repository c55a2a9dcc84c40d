#pragma once

#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QStatusBar;
class QTableView;
class QTextEdit;

namespace kvam {

class LocateBar;
class StatusRadioGroup;
class TfrmPersonInfoAddon;
class TfrmQueryTj;

// The main window: the hub from which every function is reached. Each action
// is delegated to the subsystem that owns it.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // programFile names the program whose directory holds the data.
    explicit TfrmMain(const QString &programFile = QString(), QWidget *parent = nullptr);

    // The two forms created at start-up after the data module.
    void useForms(TfrmQueryTj *queryBuilder, TfrmPersonInfoAddon *wizard);

    // Caption, legend and the three status choices.
    void FormShow();
    // Asks the exit question; true when the window may close.
    bool FormCloseQuery();
    void actExitExecute();
    void mmAboutClick();
    void acHelpExecute();

    void btnQueryClick();
    void btnAddNewClick();
    void btnDeleteClick();
    void btnSaveOKClick();
    void btnFieldSelectionClick();
    void DBGridEhGRXXCellClick(const QModelIndex &index);
    void acExportExecute();
    void acImportExecute();
    void acUpgradeCodeExecute();
    void acExportToExcelExecute();
    void acTransExecute();
    void acAnnounceExecute();
    void acReportByTypeExecute();
    void acReportByType2Execute();
    void acHistoryExecute();
    void acRestoreBackupExecute();
    void acUndoImportExecute();

    // Orders the grid by a column, as a click on its heading does.
    void sortGrid(int column, Qt::SortOrder order);
    // Moves the current row to the next person whose identity number or name
    // is text, leaving the selection as it is ("定位", Ctrl+F).
    bool locate(const QString &text);

    QAction *action(const QString &objectName) const;
    QTableView *grid() const { return m_grid; }
    // The status bar's record count, which nothing covers.
    QString recordCountText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const QString &programFile);
    void buildLayout();
    void buildActions();
    void buildMenu();
    QAction *addAction(const char *name, const QString &caption);

    // Opens the records with the condition file and shows their count.
    void refresh();
    void showRecordCount();
    void showSelectedCount();
    void fillStatusGroups();
    // A pending change of the row left is written first.
    void currentRowChanged(int row, int previous);
    // The groups show the current row's flags, or nothing and take no choice
    // when there is no current row.
    void showCurrentFlags();
    bool writeFlags(int row);
    // Writes a choice not yet written before the records are read anew or
    // closed, so it is never lost.
    void postPendingFlags();
    void recolourStatusGroups();
    void selectAllRows();
    QList<int> selectedRows() const;
    int selectedRowCount() const;
    void reportFetchFailure(const QString &detail);

    QPushButton *m_btnAddNew = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnQuery = nullptr;
    QCheckBox *m_chkQueryAll = nullptr;
    QPushButton *m_btnFieldSelection = nullptr;
    QTextEdit *m_rdtHint = nullptr;
    QPushButton *m_btnSaveOK = nullptr;
    StatusRadioGroup *m_DBrgZGSC = nullptr;
    StatusRadioGroup *m_DBrgZGPS = nullptr;
    StatusRadioGroup *m_DBrgZK = nullptr;
    QTableView *m_grid = nullptr;
    LocateBar *m_locateBar = nullptr;
    QLabel *m_lblRecordCount = nullptr;
    QLabel *m_lblSelectedCount = nullptr;
    TfrmQueryTj *m_queryBuilder = nullptr;
    TfrmPersonInfoAddon *m_wizard = nullptr;
    bool m_shown = false;
    bool m_flagsPending = false;
    bool m_skipExitQuestion = false;
};

} // namespace kvam
