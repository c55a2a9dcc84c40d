#pragma once

#include "data/CodeDecoder.h"
#include "data/RowDecoding.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace kvam {

// The code names of the grid's rows read from the server: the codes of the
// columns serverGrxxQueryText reads in place of their names become the names
// the file's statement gives (CodeDecoder over a copy of the server's code
// tables), every other value stays as read.
class ServerGrxxDecoder : public RowDecoding {
public:
    // Copies the code tables from db; false with *error.
    bool load(QSqlDatabase &db, QString *error);
    QVariant value(int column, const QVariant &stored) const override;

private:
    std::vector<CodeDecoder> m_decoders;
    std::vector<int> m_decoderOf; // by column, -1 for one not decoded
    // A decoder keeps its last look-up.
    mutable QMutex m_mutex;
};

} // namespace kvam
