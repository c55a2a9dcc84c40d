#pragma once

#include "reports/SummaryWorkbook.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kvam {

// What the charts of a statistic draw: one bar per value of the result's
// first column (the subordinate unit; the level in the statistic without
// units), stacked by the review flag's names, each part the sum of the
// counts of its rows. The total row is left out: the bars add up to it.
struct SummaryChart {
    QString categoryLabel;
    QString stackLabel;
    QString valueLabel;
    // In the order they first appear in the result, which is code order.
    QStringList categories;
    QStringList stacks;
    QList<QList<qint64>> counts; // [stack][category]

    bool isEmpty() const { return categories.isEmpty(); }
    qint64 categoryTotal(qsizetype category) const;
};

// The label of an empty name (a code without a name, or no code) in a chart.
QString SummaryChartBlankName();

SummaryChart SummaryChartOf(const SummaryResult &result);

} // namespace kvam
