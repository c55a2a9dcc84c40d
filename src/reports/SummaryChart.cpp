/*
 * Turns a summary result into stacked-bar data: categories from the first column, stacks from the
 * flag column second to last, and values from the count column last. Rows are folded into a
 * stack-by-category grid. Every stack row grows when a new category appears, so the grid stays
 * rectangular.
 */
#include "reports/SummaryChart.h"

namespace kvam {

QString SummaryChartBlankName() { return QStringLiteral("(空)"); }

qint64 SummaryChart::categoryTotal(qsizetype category) const
{
    qint64 total = 0;
    for (const QList<qint64> &stack : counts)
        total += stack.value(category);
    return total;
}

SummaryChart SummaryChartOf(const SummaryResult &result)
{
    SummaryChart chart;
    const qsizetype columns = result.columns.size();
    // Every statistic ends with the flag and the count.
    if (columns < 3)
        return chart;
    const qsizetype flagColumn = columns - 2;
    chart.categoryLabel = result.columns.first().label;
    chart.stackLabel = result.columns.at(flagColumn).label;
    chart.valueLabel = result.columns.last().label;

    // Empty text, including from a null value, is shown as the blank label.
    auto nameOf = [](const QVariant &value) {
        const QString name = value.toString();
        return name.isEmpty() ? SummaryChartBlankName() : name;
    };
    // The last row is the total.
    for (qsizetype r = 0; r + 1 < result.rows.size(); ++r) {
        const QVariantList &row = result.rows.at(r);
        const QString category = nameOf(row.value(0));
        const QString stack = nameOf(row.value(flagColumn));
        qsizetype c = chart.categories.indexOf(category);
        if (c < 0) {
            chart.categories << category;
            for (QList<qint64> &counts : chart.counts)
                counts << 0;
            c = chart.categories.size() - 1;
        }
        qsizetype s = chart.stacks.indexOf(stack);
        if (s < 0) {
            chart.stacks << stack;
            // A new stack starts with a zero for each category seen so far.
            chart.counts << QList<qint64>(chart.categories.size(), 0);
            s = chart.stacks.size() - 1;
        }
        // Rows with the same category and flag names add up. For example, counts 3 and 4 give 7.
        chart.counts[s][c] += row.value(columns - 1).toLongLong();
    }
    return chart;
}

} // namespace kvam
