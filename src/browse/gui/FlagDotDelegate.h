#pragma once

#include "browse/gui/FlagDots.h"

#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace kvam {

// Paints the grid's cells as usual (a row still being fetched in grey, one
// that could not be read in red), then the review dots into every cell of the
// column captioned "标志" whose row's flags are known.
class FlagDotDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using FlagsOfRow = std::function<std::optional<FlagValues>(int row)>;

    FlagDotDelegate(FlagsOfRow flagsOfRow, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    FlagsOfRow m_flagsOfRow;
};

} // namespace kvam
