#pragma once

#include "history/Backups.h"

#include <QDialog>
#include <functional>

class QTableWidget;

namespace kvam {

// "恢复备份": the automatic backups (when, what followed, size); restores the
// chosen one after a question, the current database backed up first.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    // closeAll runs before a restore (nobody may hold the database), setUpAgain after it.
    BackupDialog(std::function<void()> closeAll, std::function<void()> setUpAgain, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

private:
    void reload();
    void restoreChosen();

    std::function<void()> m_closeAll, m_setUpAgain;
    QList<backups::Backup> m_backups;
    QTableWidget *m_table = nullptr;
};

// Restores backup after the question, closing and setting up the data module
// around it; reports the outcome. True when restored.
bool restoreBackupAsked(const backups::Backup &backup, const std::function<void()> &closeAll,
                        const std::function<void()> &setUpAgain);

} // namespace kvam
