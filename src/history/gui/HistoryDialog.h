#pragma once

#include "history/ApplicantHistory.h"
#include "history/FieldText.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kvam {

// "修改历史": one person's versions side by side, fields as rows, versions
// as columns, the fields a version changed marked; a chosen version can be
// restored as a new change.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(QSqlDatabase db, const QString &zjhm, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // True once a version was restored: the grid shows old values.
    bool restored() const { return m_restored; }

private:
    void reload();
    void restoreChosen();

    QSqlDatabase m_db;
    QString m_zjhm;
    history::ApplicantHistory m_history;
    history::FieldText m_text;
    QLabel *m_heading = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_restore = nullptr;
    bool m_restored = false;
};

} // namespace kvam
