#pragma once

#include "data/ResultKeys.h"
#include "data/RowCache.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

class QThread;

namespace kvam {

class RowDecoding;
class RowLoader;
struct RowResult;

// The result of the main record query for the grid. Opening it reads the
// identity numbers of the result (z_zjhm, the table's key) and the rows of
// its first page, so the count is the result's true count at once and the
// first rows show. Other rows are fetched by their numbers a page at a time
// on a thread of the model's own, while the view shows a placeholder; each
// opening is a new generation, and rows fetched for an earlier one are
// dropped. Only a bounded number of pages is kept.
class GrxxQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GrxxQueryModel(QObject *parent = nullptr);
    ~GrxxQueryModel() override;

    // What a cell shows while its row is being fetched, and when the fetch failed.
    static QString placeholder();
    static QString failedText();
    // The data role that tells a row being fetched, or failed, from one held.
    static constexpr int RowStateRole = Qt::UserRole + 1;
    enum class RowState { Held, Fetching, Failed };

    // Runs statement (the dialect of db) on db, in the order chosen with
    // sort(); decoding, when given, turns the values read into those shown
    // (and sorted by). Its columns must include z_zjhm.
    bool open(const QSqlDatabase &db, const QString &statement, QString *error = nullptr,
              std::shared_ptr<const RowDecoding> decoding = {});
    // Also closes the connection of the fetching thread.
    void close();
    bool isOpen() const { return m_open; }
    QString statement() const { return m_statement; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column as the database reports its name.
    QString columnName(int column) const { return m_columns.value(column); }
    int columnIndex(const QString &name) const { return static_cast<int>(m_columns.indexOf(name)); }
    // The caption shown; a column without one is titled with its name.
    void setCaption(int column, const QString &caption);
    QString caption(int column) const { return m_captions.value(column); }

    // The raw value of a column of a row as the database holds it, once the
    // row was fetched; an invalid QVariant before.
    QVariant value(int row, int column) const;
    bool isRowLoaded(int row) const;
    // Fetches the rows first to last that are not held yet, now, on the
    // model's own connection.
    bool loadRows(int first, int last, QString *error = nullptr);
    QString zjhm(int row) const;

    // Orders the rows by a column as it shows (names for coded columns, see
    // registerDisplayOrder), ties by identity number; the order lasts for
    // later openings. Rows keep their selection and current state.
    bool sortBy(int column, Qt::SortOrder order, QString *error = nullptr);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // An SQL expression over the result's columns to order a column by in
    // place of its value (the flag column orders by the flags).
    void setSortExpression(int column, const QString &expression);

    // The next row at or after from, going round to the top, whose identity
    // number is text, or else whose name (z_xm) is text; -1 when none is.
    int findRow(const QString &text, int from, QString *error = nullptr) const;

    // Writes the three review flags of a row to the grjbxx00 row of its
    // identity number (an empty text stores NULL) and shows the new values.
    bool setFlags(int row, const QVariant &shbz, const QVariant &psbz, const QVariant &zkbz, QString *error = nullptr);
    // Deletes the rows from grjbxx00 in one transaction, then removes them
    // from the model a contiguous range at a time; nothing is deleted when
    // any deletion fails.
    bool deleteRows(const QList<int> &rows, QString *error = nullptr);

Q_SIGNALS:
    // Rows could not be fetched; their cells show failedText(). Once per opening.
    void fetchFailed(const QString &detail);

private:
    static constexpr int PageSize = 256;
    static constexpr int PagesKept = 64;
    // Pages asked for and not yet sent to the loader; older ones are forgotten
    // (a view asks again for what it still shows).
    static constexpr int PagesWanted = 8;

    bool readKeys(ResultKeys &keys, QString *error) const;
    void resetState();
    void want(int page) const;
    void dispatch();
    void received(const RowResult &result);
    void rowsFailed(const QStringList &keys, const QString &detail);
    void startLoader();
    void stopLoader();
    void orderChanged();

    QSqlDatabase m_db;
    QString m_statement;
    std::shared_ptr<const RowDecoding> m_decoding;
    bool m_open = false;
    QStringList m_columns;
    QStringList m_captions;
    QHash<int, QString> m_sortExpressions;
    int m_keyColumn = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    ResultKeys m_keys;

    mutable RowCache m_cache{PagesKept};
    QSet<QString> m_failed;
    bool m_failureReported = false;

    std::shared_ptr<std::atomic<quint64>> m_generation;
    // Bumped by every change of the rows' order or number.
    quint64 m_layout = 0;
    mutable QList<int> m_wanted; // most recent last
    mutable quint64 m_inFlight = 0;
    mutable quint64 m_lastTicket = 0;
    mutable QHash<QString, quint64> m_pending; // key -> ticket of its request
    QThread *m_thread = nullptr;
    RowLoader *m_loader = nullptr;
};

} // namespace kvam
