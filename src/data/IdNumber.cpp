/*
 * Normalises and checks 18-character identity numbers: the check character is recomputed from the
 * first 17 digits with fixed weights, and identityCardFault also tests the birth date written in
 * the digits from index 6 to 13.
 */
#include "data/IdNumber.h"

#include <QDate>

namespace kvam {

QString normalizedIdNumber(const QString &number, int documentType)
{
    QString n = number.trimmed();
    // Only an 18-character identity card number has its check letter upper-cased; other document
    // types keep their case.
    if (documentType == IdentityCardType && n.size() == 18 && n.back() == QLatin1Char('x'))
        n.back() = QLatin1Char('X');
    return n;
}

QChar idCheckCharacter(const QString &first17)
{
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17 && i < first17.size(); ++i)
        sum += (first17.at(i).unicode() - '0') * weights[i];
    // Worked: a weighted sum of 13 gives 13 % 11 = 2, which selects the third character of checks,
    // X.
    return QLatin1Char(checks[sum % 11]);
}

bool hasValidIdCheck(const QString &number)
{
    if (number.size() != 18)
        return false;
    for (int i = 0; i < 17; ++i) {
        const char16_t c = number.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
    }
    return idCheckCharacter(number.left(17)) == number.at(17);
}

IdCardFault identityCardFault(const QString &number) { return identityCardFault(number, QDate::currentDate()); }

IdCardFault identityCardFault(const QString &number, const QDate &today)
{
    if (!hasValidIdCheck(number))
        return IdCardFault::CheckCharacter;
    // The digits are checked above; an import asks this of every record, so
    // no date parser.
    auto digits = [&number](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + (number.at(i).unicode() - '0');
        return value;
    };
    // Indexes 6-9, 10-11 and 12-13 hold year, month and day, so 19991231 becomes 1999-12-31, while
    // a month of 13 or a 30 February makes the QDate invalid.
    const QDate birth(digits(6, 4), digits(10, 2), digits(12, 2));
    if (!birth.isValid() || birth.year() < 1900 || birth > today)
        return IdCardFault::BirthDate;
    return IdCardFault::None;
}

} // namespace kvam
