#pragma once

#include <QVariant>

namespace kvam {

// How a value a statement gives becomes the value the grid shows, where the
// database does not compute it itself (the server reads the codes, the
// program decodes them as the file's statement does).
class RowDecoding {
public:
    virtual ~RowDecoding() = default;
    // The value shown for stored in column; callable from any thread.
    virtual QVariant value(int column, const QVariant &stored) const = 0;
};

} // namespace kvam
