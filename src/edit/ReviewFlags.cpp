/*
 * Updates only the three review-flag columns of one record, inside a ChangeTransaction that
 * records ReviewFlagsSource as the change source.
 */
#include "edit/ReviewFlags.h"

#include "edit/ChangeTransaction.h"
#include "history/ChangeSource.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

bool writeReviewFlags(QSqlDatabase db, const QString &zjhm, const QVariant &shbz, const QVariant &psbz,
                      const QVariant &zkbz, bool &found, QString *error)
{
    found = false;
    // A null or empty value becomes a null of type Int, so the column stores NULL instead of an
    // empty text.
    auto flag = [](const QVariant &v) {
        return v.isNull() || v.toString().isEmpty() ? QVariant(QMetaType(QMetaType::Int)) : v;
    };
    ChangeTransaction change(db);
    if (!change.begin(QString::fromUtf8(history::ReviewFlagsSource), error))
        return false;
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE grjbxx00 SET z_shbz = ?, z_psbz = ?, z_zkbz = ? WHERE z_zjhm = ?"));
    update.addBindValue(flag(shbz));
    update.addBindValue(flag(psbz));
    update.addBindValue(flag(zkbz));
    update.addBindValue(zjhm);
    if (!update.exec()) {
        if (error)
            *error = update.lastError().text();
        return false;
    }
    // A missing record still goes on to the commit, with found false.
    found = update.numRowsAffected() > 0;
    return change.commit(error);
}

} // namespace kvam
