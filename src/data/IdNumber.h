#pragma once

#include <QDate>
#include <QString>

// Identity numbers (z_zjhm): the record key, so one person has one number.
namespace kvam {

// The document type (z_zjlx) of the resident identity card.
constexpr int IdentityCardType = 1;

// The number as it is stored and matched: blanks around it dropped, and on an
// identity card a lower-case check letter x written as X.
QString normalizedIdNumber(const QString &number, int documentType);

// The check character of an 18-character identity number (GB 11643) from its
// first 17 digits: one of 0-9 or X.
QChar idCheckCharacter(const QString &first17);
bool hasValidIdCheck(const QString &number);

// What is wrong with an 18-character identity card number. The area code is
// never judged: codes change, and old numbers stay valid.
enum class IdCardFault { None, CheckCharacter, BirthDate };
IdCardFault identityCardFault(const QString &number);
// The same against a given today, for a loop that asks it of many numbers.
IdCardFault identityCardFault(const QString &number, const QDate &today);

} // namespace kvam
