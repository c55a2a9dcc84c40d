/*
 * Deletes the grjbxx00 rows for the given identity numbers inside one ChangeTransaction that names
 * its source, and commits only after every deletion has run.
 */
#include "edit/ApplicantDeletion.h"

#include "edit/ChangeTransaction.h"
#include "history/ChangeSource.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

bool deleteApplicants(QSqlDatabase db, const QStringList &zjhms, QString *error)
{
    ChangeTransaction change(db);
    // Passing false gives a plain BEGIN on the file rather than BEGIN IMMEDIATE.
    if (!change.begin(QString::fromUtf8(history::DeletionSource), error, false))
        return false;
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM grjbxx00 WHERE z_zjhm = ?"));
    for (const QString &zjhm : zjhms) {
        remove.bindValue(0, zjhm);
        // Returning here lets the transaction's destructor roll back the deletions already run.
        if (!remove.exec()) {
            if (error)
                *error = remove.lastError().text();
            return false;
        }
    }
    return change.commit(error);
}

} // namespace kvam
