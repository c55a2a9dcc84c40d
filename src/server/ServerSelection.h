#pragma once

#include "data/CurrentSelection.h"

#include <QSqlDatabase>
#include <QString>

namespace kvam {

// The current selection as a condition on the server's grjbxx00.
class ServerSelection {
public:
    // The selection's expression in PostgreSQL's dialect, which the server
    // has parsed and planned (not run) on db. Empty when the selection is
    // not valid, cannot be translated, or the server refuses it: selection
    // is then refused with the reason, in the words the file's refusals use.
    static QString where(CurrentSelection &selection, QSqlDatabase &db);
};

} // namespace kvam
