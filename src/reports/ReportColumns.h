#pragma once

#include "data/DecodedRows.h"

#include <QString>
#include <QStringList>
#include <span>

// The output columns of the applicant reports and the statement that reads
// them from grjbxx00.
namespace kvam {

QStringList reportColumnNames(std::span<const SelectColumn> columns);

// "Select", the select items, "FROM grjbxx00", where, the condition lines and
// orderBy, one piece a line (Jet dialect). A code's name is NULL when the
// code has no row in its table.
QString reportStatement(std::span<const SelectColumn> columns, const QString &where, const QStringList &conditionLines,
                        const QString &orderBy);
// The same statement, for reading with its codes decoded in the program.
DecodedSelect reportSelect(std::span<const SelectColumn> columns, const QString &where,
                           const QStringList &conditionLines, const QString &orderBy);

// The heading of each output column: its display name under "grjbxx00"
// followed by the column name, empty when there is none.
QStringList columnHeadings(const QStringList &columns);

} // namespace kvam
