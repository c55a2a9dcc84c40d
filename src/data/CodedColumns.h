#pragma once

#include "data/DecodedRows.h"

#include <QStringList>
#include <string_view>

// Which code table gives each coded column of grjbxx00 its names: one list
// for the grid, the reports and the history, so that no two of them can
// decode a column by different tables.
namespace kvam {

// The code table of column, or nullptr for a column that holds no code. The
// review flags count as coded.
const char *codeTableOf(std::string_view column);

// Every code table named there, once each.
QStringList codeTablesOfColumns();

// column as a select item that shows its code's name.
SelectColumn decodedColumn(const char *column);

} // namespace kvam
