/*
 * Stores row keys as one UTF-8 byte array plus an offset list, where slot n spans m_starts[n] to
 * m_starts[n+1]. Rows map straight to slots until the first removal; after it m_rows is filled
 * with 0..n-1, ranges are cut from it, and later appends add their new slot to it. Example: "ab"
 * and "c" give bytes "abc" and starts {0,2,3}; removing row 0 leaves rows {1}, so row 0 then reads
 * bytes 2 to 3, "c".
 */
#include "data/ResultKeys.h"

#include <QHashFunctions>
#include <numeric>

namespace kvam {

void ResultKeys::clear()
{
    m_bytes.clear();
    m_starts = {0};
    m_rows.clear();
    m_identity = true;
}

void ResultKeys::append(QByteArrayView utf8)
{
    if (!m_identity)
        m_rows << static_cast<qint32>(m_starts.size() - 1);
    m_bytes.append(utf8);
    m_starts << static_cast<qint32>(m_bytes.size());
}

QByteArrayView ResultKeys::bytes(int row) const
{
    if (row < 0 || row >= size())
        return {};
    const int s = slot(row);
    return QByteArrayView(m_bytes.constData() + m_starts.at(s), m_starts.at(s + 1) - m_starts.at(s));
}

int ResultKeys::indexOf(QByteArrayView key, int from) const
{
    const int rows = size();
    for (int row = std::max(from, 0); row < rows; ++row) {
        if (bytes(row) == key)
            return row;
    }
    return -1;
}

void ResultKeys::removeRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, size() - 1);
    if (first > last)
        return;
    if (m_identity) {
        m_rows.resize(m_starts.size() - 1);
        std::iota(m_rows.begin(), m_rows.end(), 0);
        m_identity = false;
    }
    m_rows.remove(first, last - first + 1);
}

quint64 ResultKeys::digest() const
{
    // A sum of well-mixed hashes does not depend on the order.
    quint64 sum = 0;
    const int rows = size();
    for (int row = 0; row < rows; ++row)
        sum += static_cast<quint64>(qHash(bytes(row), 0x9e3779b97f4a7c15ULL));
    return sum + static_cast<quint64>(rows) * 0x100000001b3ULL;
}

} // namespace kvam
