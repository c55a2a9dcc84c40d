#pragma once

#include <QByteArray>

// Fields of COPY's text format, for sending rows to the server in bulk.
namespace kvam::copy_text {

// A text value, its backslashes and line and field breaks escaped.
void appendText(QByteArray &line, const char *data, int size);
// Bytes for a bytea column, in hex.
void appendBytes(QByteArray &line, const void *data, int size);
inline void appendNull(QByteArray &line) { line += "\\N"; }

} // namespace kvam::copy_text
