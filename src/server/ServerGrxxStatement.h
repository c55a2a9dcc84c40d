#pragma once

#include <QString>

namespace kvam {

// The order in which the server gives grjbxx00's rows: the order the file
// gives them in (its rowid), kept in a column of the server's own.
QString serverRowOrder();

// The main record query on the server: the columns and names the file's
// statement gives, the codes as stored (ServerGrxxDecoder gives their names),
// for the rows of the condition where (PostgreSQL's dialect, from
// ServerSelection), in the file's order.
QString serverGrxxQueryText(const QString &where);

// The flag column's order on the server: the same numbers the file's
// expression gives for the same flags.
QString serverGrxxFlagOrder();

} // namespace kvam
