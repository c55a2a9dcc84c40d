#pragma once

#include "app/Failure.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kvam {

// The version of one applicant record on the server, as an editor read it.
// Every change to the record raises it (a server trigger), so a save can tell
// whether someone else saved the record in between.
struct RecordVersion {
    qint64 version = 0; // 0: unchanged since it came to the server
    bool deleted = false;
    QString changedBy;
    QString changedAt;
};

// Two clerks saving the same applicant: the later save must not overwrite
// the earlier one unseen.
class RecordVersionCheck {
public:
    // The version of the record zjhm now; nullopt with *error when the server
    // cannot be read.
    static std::optional<RecordVersion> read(QSqlDatabase &db, const QString &zjhm, QString *error);

    // Inside the save's transaction, before it writes: true when zjhm is
    // still at the version read. The record's version row stays locked until
    // the transaction ends, so two saves cannot both pass. False with
    // failure "记录已被USER于TIME修改…" when another save came first (or the
    // server cannot be read): roll back and reload the record.
    static bool confirmUnchanged(QSqlDatabase &db, const QString &zjhm, const RecordVersion &read, Failure &failure);
};

} // namespace kvam
