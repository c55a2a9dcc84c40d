/*
 * Replaces the display text of a file system model's size, kind and date columns with Chinese text
 * built from each entry's QFileInfo. Every other column and role, and any source model that is not
 * a QFileSystemModel, passes through the identity proxy unchanged.
 */
#include "platform/gui/ChineseFileDetails.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace kvam {

namespace {

enum Column { NameColumn, SizeColumn, KindColumn, DateColumn };

QString sizeText(qint64 bytes)
{
    // Below 1024 bytes the count is shown whole: 512 gives "512 字节". From 1024 up, the Chinese
    // locale formats the size with one decimal in traditional 1024-based units.
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

QVariant ChineseFileDetails::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files || role != Qt::DisplayRole || index.column() == NameColumn || index.column() > DateColumn)
        return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
    case SizeColumn:
        // A folder gets an empty size cell rather than a byte count.
        return info.isDir() ? QString() : sizeText(info.size());
    case KindColumn:
        if (info.isDir())
            return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix() + QStringLiteral(" 文件");
    case DateColumn:
        return info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return {};
}

} // namespace kvam
