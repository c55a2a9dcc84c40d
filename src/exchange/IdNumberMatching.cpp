/*
 * Keeps one merge's state for matching by identity number. reset() clears the map of older forms
 * and takes today's date. noteStored() records stored numbers whose normalized form differs from
 * them, keyed by that form. read() normalizes the current record's number and sets faulty() from
 * the check of an 18-character identity card.
 */
#include "exchange/IdNumberMatching.h"

#include "data/IdNumber.h"
#include "exchange/PackageSource.h"

#include <sqlite3.h>

namespace kvam {

void IdNumberMatching::reset()
{
    m_older.clear();
    m_today = QDate::currentDate();
    m_faulty = false;
}

void IdNumberMatching::noteStored(const QByteArray &stored, int documentType)
{
    const QString normalized = normalizedIdNumber(QString::fromUtf8(stored), documentType);
    // Only the first stored number noted for a normalized form is kept; later ones that share the
    // form are ignored.
    if (normalized.toUtf8() != stored && !m_older.contains(normalized))
        m_older.insert(normalized, stored);
}

std::optional<QByteArray> IdNumberMatching::olderForm(const QString &number) const
{
    const auto found = m_older.constFind(number);
    if (found == m_older.cend())
        return std::nullopt;
    return found.value();
}

QString IdNumberMatching::read(const PackageSource &source)
{
    // The column index is looked up once, at the first call, and reused by every later read.
    static const int zjlxColumn = static_cast<int>(importedColumns().indexOf(QStringLiteral("z_zjlx")));
    const int documentType = sqlite3_value_int(source.copied(zjlxColumn));
    const QString normalized = normalizedIdNumber(QString::fromUtf8(source.number()), documentType);
    // Today is taken once per merge, not for every record.
    m_faulty = documentType == IdentityCardType && normalized.size() == 18
               && identityCardFault(normalized, m_today) != IdCardFault::None;
    return normalized;
}

} // namespace kvam
