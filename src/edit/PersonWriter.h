#pragma once

#include "edit/PersonRecord.h"

#include <QSqlDatabase>

namespace kvam {

struct PersonWrite {
    enum Outcome {
        Written,
        Duplicate,  // a new record whose identity number exists: nothing written
        Failed,     // the database refused, or the update found no row
        NotWritten, // neither a new nor an existing record
        Outdated,   // on a server: another clerk saved or deleted the record since it was read
    };
    PersonWrite(Outcome outcome = NotWritten, QString errorText = {}, QString message = {})
        : outcome(outcome), errorText(std::move(errorText)), message(std::move(message))
    {
    }

    Outcome outcome;
    QString errorText;
    // Outdated: who changed the record and when, for the clerk.
    QString message;
    // Written on a server: the record's version now.
    qint64 version = 0;
};

// Writes grxx to grjbxx00: editMode 0 inserts after checking that the
// identity number is new, 1 updates the row stored under oldZjhm. oldZjhm is
// the key of the record the editor holds: after a successful write it is the
// number just stored; a refused write leaves it alone, so a number that was
// refused never becomes the key of a later update. Every value is a bound parameter: texts as text,
// codes as integers, dates as 'yyyy-MM-dd' text, photos as their JPEG bytes
// (no bytes for none). The review flags are left unset.
// On a server the update first checks that the record is still at
// grxx.ServerVersion (RecordVersionCheck), in the same transaction; a number
// another clerk stored meanwhile is a Duplicate for an insert, as on the file.
PersonWrite writePersonRecord(QSqlDatabase db, const TGrxx &grxx, int editMode, QString &oldZjhm);

} // namespace kvam
