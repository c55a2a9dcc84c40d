#include "reports/office/XlsxColumnWidths.h"

#include <algorithm>

namespace kvam {

namespace {

// Room for the cell margins and the button an autofilter puts in a heading.
constexpr int Padding = 3;

} // namespace

XlsxColumnWidths::XlsxColumnWidths(int columns) : m_widest(size_t(std::max(columns, 0)), 0) {}

void XlsxColumnWidths::measure(int column, const char *utf8)
{
    if (!utf8 || column < 1 || column > columnCount())
        return;
    // A byte below 0x80 is a character of one digit's width; a lead byte
    // starts a wider one (Chinese, in practice); continuation bytes add
    // nothing.
    int width = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8); *p; ++p)
        width += *p < 0x80 ? 1 : *p >= 0xC0 ? 2 : 0;
    int &widest = m_widest[size_t(column - 1)];
    widest = std::max(widest, width);
}

void XlsxColumnWidths::measure(int column, const QString &text) { measure(column, text.toUtf8().constData()); }

int XlsxColumnWidths::width(int column) const
{
    if (column < 1 || column > columnCount())
        return 0;
    return std::min(m_widest[size_t(column - 1)] + Padding, MaxWidth);
}

} // namespace kvam
