#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace kvam {

// The identity numbers of a result in row order, held compactly: the numbers
// as UTF-8 one after the other (a million cost about 22 MB). Rows can be
// removed without moving the numbers themselves.
class ResultKeys {
public:
    void clear();
    void append(QByteArrayView utf8);
    int size() const { return m_identity ? static_cast<int>(m_starts.size()) - 1 : static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return size() <= 0; }

    QByteArrayView bytes(int row) const;
    QString at(int row) const { return QString::fromUtf8(bytes(row)); }
    // The first row at or after from whose number is key, or -1.
    int indexOf(QByteArrayView key, int from = 0) const;

    // Removes rows first to last.
    void removeRows(int first, int last);

    // The same for any order of the same numbers: tells a new order of these
    // rows from a different set of rows.
    quint64 digest() const;

private:
    int slot(int row) const { return m_identity ? row : m_rows.at(row); }

    QByteArray m_bytes;
    QList<qint32> m_starts{0};
    // Row to number once a row was removed; unused while they are the same.
    bool m_identity = true;
    QList<qint32> m_rows;
};

} // namespace kvam
