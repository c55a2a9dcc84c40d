/*
 * A grid delegate that colours each row's text by its fetch state and, in the column captioned 标志,
 * paints the row's review dots over the normal cell. The flags come from the function the owner
 * supplies, asked by row number at paint time.
 */
#include "browse/gui/FlagDotDelegate.h"

#include "data/GrxxQueryModel.h"

#include <QPainter>

namespace kvam {

FlagDotDelegate::FlagDotDelegate(FlagsOfRow flagsOfRow, QObject *parent)
    : QStyledItemDelegate(parent), m_flagsOfRow(std::move(flagsOfRow))
{
}

void FlagDotDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Held rows keep the style's own colours; every other state gets red (Failed) or grey, set for
    // both normal and selected text so that selecting a row does not hide it.
    const auto state = index.data(GrxxQueryModel::RowStateRole).value<GrxxQueryModel::RowState>();
    if (state == GrxxQueryModel::RowState::Held)
        return;
    const QColor colour = state == GrxxQueryModel::RowState::Failed ? QColor(Qt::red) : QColor(Qt::gray);
    option->palette.setColor(QPalette::Text, colour);
    option->palette.setColor(QPalette::HighlightedText, colour);
}

void FlagDotDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The normal cell is drawn first, so the dots lie on top of its text and background.
    QStyledItemDelegate::paint(painter, option, index);
    const QAbstractItemModel *model = index.model();
    // The column is recognised by its header caption, each time a cell is painted, not by its
    // position.
    if (!model || model->headerData(index.column(), Qt::Horizontal).toString() != QStringLiteral("标志"))
        return;
    // No flags for the row (an empty optional) means the cell is left without dots.
    if (const std::optional<FlagValues> flags = m_flagsOfRow(index.row()))
        drawFlagDots(*painter, option.rect, *flags);
}

} // namespace kvam
