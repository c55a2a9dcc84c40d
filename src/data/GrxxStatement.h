#pragma once

#include "data/CurrentSelection.h"

#include <QString>
#include <QStringList>

// The main record query: a fixed select list over grjbxx00 followed by the
// current selection.
namespace kvam {

// The 80 lines in front of the condition, blanks included (Jet dialect).
const QStringList &GrxxSelectLines();

// The query text in the Jet dialect: the fixed lines, then the selection's
// expression (which must be valid).
QString GrxxQueryText(const CurrentSelection &selection);

// The columns that the grid keeps hidden: the remark and the three raw flags.
const QStringList &GrxxHiddenColumns();

// An expression over the result's columns by which the flag column orders:
// the dots a row shows (review, evaluation, withheld) as a number.
QString GrxxFlagOrder();

} // namespace kvam
