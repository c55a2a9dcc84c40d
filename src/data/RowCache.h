#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kvam {

// The rows of a result fetched so far, by identity number, so that a deletion
// or a new order of the rows leaves them valid. Rows come in batches (one
// fetch each); only a bounded number of batches is kept, the least recently
// used going first.
class RowCache {
public:
    explicit RowCache(int batchesKept) : m_batchesKept(batchesKept) {}

    // The row of key, or null; a row found counts as used.
    const QVariantList *find(const QString &key);
    bool contains(const QString &key) const { return m_rows.contains(key); }
    void insertBatch(const QHash<QString, QVariantList> &rows);
    // Sets one value of a row held; does nothing for a row not held.
    void setValue(const QString &key, int column, const QVariant &value);
    void remove(const QString &key) { m_rows.remove(key); }
    void clear();

private:
    struct Entry {
        QVariantList values;
        quint64 batch;
    };

    int m_batchesKept;
    QHash<QString, Entry> m_rows;
    QHash<quint64, QStringList> m_batchKeys;
    QHash<quint64, quint64> m_lastUse;
    quint64 m_clock = 0;
    quint64 m_nextBatch = 0;
};

} // namespace kvam
