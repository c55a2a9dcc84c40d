#pragma once

#include <QString>
#include <vector>

namespace kvam {

// The column widths that show the texts of a sheet whole, in the
// spreadsheet's unit (the width of a digit): a Chinese character takes two.
// Measures UTF-8 as it goes by, for long lists written straight from the
// database.
class XlsxColumnWidths {
public:
    // Wider columns are cut, so that one long remark does not push the rest
    // of the sheet out of sight.
    static constexpr int MaxWidth = 50;

    explicit XlsxColumnWidths(int columns);

    // Columns count from 1; a null text measures nothing.
    void measure(int column, const char *utf8);
    void measure(int column, const QString &text);
    // The widest text measured, with room for the margins and a filter
    // button; at most MaxWidth.
    int width(int column) const;
    int columnCount() const { return int(m_widest.size()); }

private:
    std::vector<int> m_widest;
};

} // namespace kvam
