#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kvam {

// One person among those whose identity numbers are the same number once
// normalised (blanks around it, the case of an identity card's check letter).
struct IdNumberCollision {
    QString normalized; // the number they share
    QString zjhm;       // as stored
    QString xm;
    int zjlx = 0;
};

// The persons of grjbxx00 whose numbers collide once normalised, grouped by
// the shared number (groups in its order, a group's persons in stored order).
// Only reads: merging them is for a clerk to decide. False, with *error, when
// the database fails.
bool findIdNumberCollisions(const QSqlDatabase &db, QList<IdNumberCollision> &collisions, QString *error = nullptr);

// A stored number that is the number normalized in another form (stored
// before numbers were normalised), or an empty text when there is none.
// False, with *error, when the database fails.
bool storedInAnotherForm(const QSqlDatabase &db, const QString &normalized, QString &stored, QString *error = nullptr);

} // namespace kvam
