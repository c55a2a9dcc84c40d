#pragma once

#include "reports/SummaryChart.h"

#include <QChartView>

namespace kvam {

// The chart beside a statistic's grid: one horizontal bar per unit (or
// level), stacked by the review flag, the first at the top.
class SummaryChartView : public QChartView {
    Q_OBJECT
public:
    explicit SummaryChartView(QWidget *parent = nullptr);

    // Replaces what is drawn; an empty chart clears the view.
    void showChart(const QString &title, const SummaryChart &chart);
};

} // namespace kvam
