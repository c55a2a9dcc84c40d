#pragma once

#include "data/CurrentSelection.h"
#include "data/DecodedRows.h"

#include <span>

// The main record query as columns whose codes the program can decode.
namespace kvam {

// Its 45 output columns, in order.
std::span<const SelectColumn> grxxColumns();

// The main record query of selection (which must be valid): the statement
// and its FROM and WHERE clauses, the same text.
DecodedSelect grxxSelect(const CurrentSelection &selection);

} // namespace kvam
