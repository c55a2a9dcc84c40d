#pragma once

#include <QString>

namespace kvam {

// A stacked bar chart over cells of the worksheet it is placed on: one bar
// per category row, one stacked part per series column, each series named by
// its cell in the heading row. The first category is drawn at the top. Rows
// and columns count from 1.
struct XlsxBarChart {
    QString title;
    QString valueAxisName;
    int headingRow = 0;
    int firstRow = 0; // the categories' rows
    int lastRow = 0;
    int categoryColumn = 0;
    int firstSeriesColumn = 0;
    int lastSeriesColumn = 0;
    // Where the chart's top left corner sits, and its size in pixels.
    int anchorRow = 0;
    int anchorColumn = 0;
    int width = 720;
    int height = 360;
};

} // namespace kvam
