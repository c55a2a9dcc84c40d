/*
 * Escapes values for one line of COPY's text format. The only bytes rewritten are backslash,
 * newline, carriage return and tab, so data cannot break a field or a row.
 */
#include "server/CopyText.h"

namespace kvam::copy_text {

void appendText(QByteArray &line, const char *data, int size)
{
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            line += c;
        }
    }
}

void appendBytes(QByteArray &line, const void *data, int size)
{
    // Four backslashes in the source give two in the line, and COPY's unescaping turns them into
    // the single backslash of bytea's "\x" hex prefix.
    line += "\\\\x";
    line += QByteArray::fromRawData(static_cast<const char *>(data), size).toHex();
}

} // namespace kvam::copy_text
