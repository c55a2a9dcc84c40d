/*
 * Caches rows by key and records for each one the batch it came in with. Every batch has a
 * last-use tick from one clock, and the tick is raised when the batch is inserted or when any of
 * its rows is found. When more batches are held than m_batchesKept, the batch with the smallest
 * tick is evicted together with its keys.
 */
#include "data/RowCache.h"

namespace kvam {

const QVariantList *RowCache::find(const QString &key)
{
    const auto it = m_rows.constFind(key);
    if (it == m_rows.constEnd())
        return nullptr;
    m_lastUse[it->batch] = ++m_clock;
    return &it->values;
}

void RowCache::insertBatch(const QHash<QString, QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    const quint64 batch = ++m_nextBatch;
    QStringList keys;
    keys.reserve(rows.size());
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        m_rows.insert(it.key(), {it.value(), batch});
        keys << it.key();
    }
    m_batchKeys.insert(batch, keys);
    m_lastUse.insert(batch, ++m_clock);

    while (m_batchKeys.size() > m_batchesKept) {
        auto oldest = m_lastUse.constBegin();
        for (auto it = m_lastUse.constBegin(); it != m_lastUse.constEnd(); ++it) {
            if (it.value() < oldest.value())
                oldest = it;
        }
        const quint64 gone = oldest.key();
        // A row fetched again later belongs to its newer batch.
        for (const QString &key : m_batchKeys.take(gone)) {
            const auto row = m_rows.constFind(key);
            // A key inserted again in a later batch carries that batch's number, so evicting the
            // older batch leaves it in place; a key that remove() already dropped is not found and
            // is skipped.
            if (row != m_rows.constEnd() && row->batch == gone)
                m_rows.erase(row);
        }
        m_lastUse.remove(gone);
    }
}

void RowCache::setValue(const QString &key, int column, const QVariant &value)
{
    const auto it = m_rows.find(key);
    if (it != m_rows.end() && column >= 0 && column < it->values.size())
        it->values[column] = value;
}

void RowCache::clear()
{
    m_rows.clear();
    m_batchKeys.clear();
    m_lastUse.clear();
}

} // namespace kvam
