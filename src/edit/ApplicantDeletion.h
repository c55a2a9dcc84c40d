#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace kvam {

// Deletes the records of the identity numbers from grjbxx00 in one
// transaction, with the history source 删除: all of them, or none when any
// deletion fails (*error says why). A number without a record is passed over.
bool deleteApplicants(QSqlDatabase db, const QStringList &zjhms, QString *error = nullptr);

} // namespace kvam
