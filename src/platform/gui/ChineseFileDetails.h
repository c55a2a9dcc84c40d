#pragma once

#include <QIdentityProxyModel>

namespace kvam {

// Stands between a file dialog and its file system model and gives the
// details of each file in Chinese: size, kind and date. The model itself
// takes them from the system's locale, which is seldom Chinese, and has no
// Chinese for a folder's kind.
class ChineseFileDetails : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace kvam
