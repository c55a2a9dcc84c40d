#pragma once

#include "edit/PersonRecord.h"
#include "edit/RecordCheck.h"

#include <QByteArray>
#include <QDate>

namespace kvam {

// What the person editor shows: coded fields by their names, each with the
// code that came with the name (picked or read; empty when none), dates, the
// photos as JPEG bytes (empty when the picture is empty).
struct PersonEntry {
    QString xm;
    int xbIndex = 0; // 0 男, 1 女
    QString mz, mzCode;
    QString zjlx, zjlxCode;
    QString zjhm;
    QDate csrq;
    QString zzmm, zzmmCode;
    QByteArray personalPhoto;
    QByteArray certificatePhoto;
    QString firstXl, firstXlCode, firstXw, firstXwCode;
    QDate firstBysj;
    QString firstSxzy, firstSxzyCode, firstByyx, firstZshm;
    QString lastXl, lastXlCode, lastXw, lastXwCode;
    QDate lastBysj;
    QString lastSxzy, lastSxzyCode, lastByyx, lastZshm;
    QString gzdw; // the unit's name as the edit shows it
    QDate cjgzsj;
    QString dwxz, dwxzCode;
    QString cszy, cszyCode;
    QString dh1, dh2, dh3, dh4;
    QString bz;
};

// The name of the document type that switches on the identity-card rules.
bool isIdentityCard(const QString &documentTypeName);

// The birth date inside an identity number (trimmed): "19" + yymmdd of a
// 15-character number, yyyymmdd of an 18-character one, otherwise empty.
// The characters are not checked.
QString birthDateFromIdNumber(const QString &number);

// The question asked before an identity-card number is saved whose check
// character or birth date is wrong; empty for a sound number (and for one
// that is not 18 characters long). The area code is never judged.
QString identityCardQuestion(const QString &number);

// Checks the editor's fields in the order of the save and moves them into
// grxx as it goes, each code the one known with its shown name (else looked
// up by the name), the identity number in its stored form and the
// supervising units derived from the confirmed work unit. Stops at the first
// failure; the fields moved before it keep their new values.
RecordCheck takePersonEntry(const PersonEntry &entry, TGrxx &grxx);

} // namespace kvam
