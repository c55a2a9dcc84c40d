/*
 * Placement helpers for forms. One places a form at a screen point and keeps it inside that
 * screen's available area. One centres a form on its parent's screen or the primary screen. One
 * sizes a table's columns from its titles and first row through AutoFitWidths.
 */
#include "app/gui/FormRoutines.h"

#include "app/untGlobal.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

namespace kvam {

void placeOnScreen(QWidget *form, const QPoint &screenPos)
{
    // A form that sized itself keeps its size.
    if (!form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    QPoint pos = screenPos;
    if (const QScreen *screen = QGuiApplication::screenAt(screenPos)) {
        const QRect area = screen->availableGeometry();
        // The upper bound is never below the left edge, so a form wider than the area is pinned to
        // that edge instead of giving clamp an inverted range. For example, with area 0..1919 and
        // width 400, an x of 1800 becomes 1519.
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - form->width())));
        pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() - form->height())));
    }
    form->move(pos);
}

void centreOnDesktop(QWidget *form)
{
    const QWidget *parent = form->parentWidget();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the first showing the frame is not known yet: the window
    // system's frame then adds a few pixels.
    const QSize size = form->isVisible() ? form->frameGeometry().size() : form->size();
    const QPoint topLeft(area.left() + std::max(0, (area.width() - size.width()) / 2),
                         area.top() + std::max(0, (area.height() - size.height()) / 2));
    form->move(topLeft);
}

void AutoFitColumns(QTableView *grid)
{
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    QStringList titles, firstRow;
    for (int c = 0; c < model->columnCount(); ++c) {
        titles << model->headerData(c, Qt::Horizontal).toString();
        // A model without rows still gets one entry per column, so the widths then come from the
        // titles alone.
        firstRow << (model->rowCount() > 0 ? model->index(0, c).data().toString() : QString());
    }
    const QList<int> widths = AutoFitWidths(titles, firstRow);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        grid->setColumnWidth(c, widths.at(c));
}

} // namespace kvam
