#include "reports/gui/SummaryChartView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QHorizontalStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace kvam {

SummaryChartView::SummaryChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    showChart(QString(), SummaryChart());
}

void SummaryChartView::showChart(const QString &title, const SummaryChart &summary)
{
    auto *chart = new QChart;
    chart->setFont(font());
    chart->legend()->setFont(font());
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    // Beside the grid the chart has little room: no margins of its own.
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    if (!summary.isEmpty()) {
        chart->setTitle(title);
        // Horizontal bars run bottom up, and the category axis of Qt 6.4
        // does not reverse them: hand them over last first, so that the
        // first is at the top, as in the grid.
        auto *series = new QHorizontalStackedBarSeries(chart);
        for (qsizetype s = 0; s < summary.stacks.size(); ++s) {
            auto *set = new QBarSet(summary.stacks.at(s), series);
            const QList<qint64> &counts = summary.counts.at(s);
            for (auto count = counts.crbegin(); count != counts.crend(); ++count)
                *set << qreal(*count);
            series->append(set);
        }
        chart->addSeries(series);

        auto *categories = new QBarCategoryAxis(chart);
        for (auto category = summary.categories.crbegin(); category != summary.categories.crend(); ++category)
            categories->append(*category);
        categories->setTitleText(summary.categoryLabel);
        chart->addAxis(categories, Qt::AlignLeft);
        series->attachAxis(categories);

        // Whole numbers only: a step of 1, 2 or 5 times a power of ten, at
        // most eight steps to the longest bar.
        qint64 longest = 1;
        for (qsizetype c = 0; c < summary.categories.size(); ++c)
            longest = std::max(longest, summary.categoryTotal(c));
        qint64 step = 1;
        for (qint64 scale = 1; longest > 8 * step; scale *= 10) {
            for (qint64 factor : {1, 2, 5}) {
                step = factor * scale;
                if (longest <= 8 * step)
                    break;
            }
        }
        auto *counts = new QValueAxis(chart);
        counts->setLabelFormat(QStringLiteral("%d"));
        counts->setRange(0, qreal((longest + step - 1) / step * step));
        counts->setTickType(QValueAxis::TicksDynamic);
        counts->setTickAnchor(0);
        counts->setTickInterval(qreal(step));
        counts->setTitleText(summary.valueLabel);
        chart->addAxis(counts, Qt::AlignBottom);
        series->attachAxis(counts);
        for (QAbstractAxis *axis : chart->axes()) {
            axis->setLabelsFont(font());
            axis->setTitleFont(font());
        }
    }
    QChart *previous = this->chart();
    setChart(chart);
    delete previous;
}

} // namespace kvam
