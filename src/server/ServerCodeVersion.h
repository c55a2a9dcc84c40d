#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kvam {

// The version of the code tables on a server database: one row, raised by
// every code upgrade, naming who made the last one and when. A database
// whose codes were never upgraded has none yet: version 0.
struct CodeVersion {
    qint64 version = 0;
    QString upgradedBy;
    QString upgradedAt;
};

class ServerCodeVersion {
public:
    static constexpr char Table[] = "kvam_code_version";

    // The version now; nullopt with *error when the server cannot be read.
    static std::optional<CodeVersion> read(QSqlDatabase &db, QString *error);
    // Inside the upgrade's transaction: makes the table when it is missing
    // and raises the version past itself and past above, in the name of the
    // session's user.
    static bool raise(QSqlDatabase &db, QString *error, qint64 above = 0);
};

} // namespace kvam
