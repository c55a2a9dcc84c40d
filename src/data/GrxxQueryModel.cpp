/*
 * Backs the grid with a result whose keys are all read at once and whose rows are filled in
 * lazily. open reads every z_zjhm in the chosen order into m_keys and fetches the first page
 * synchronously; afterwards data() asks for missing pages, which dispatch sends one request at a
 * time to a RowLoader on a thread of its own, and received merges the answers into m_cache. The
 * shared generation counter, bumped on each reset, lets loader and model drop work for a replaced
 * query; m_layout, bumped on every reorder or removal, tells received whether its row range still
 * holds. m_pending records which request ticket may still fill a key, so a stale answer never
 * overwrites a newer row.
 */
#include "data/GrxxQueryModel.h"

#include "data/ByteOrder.h"
#include "data/DisplayOrder.h"
#include "data/IdNumber.h"
#include "data/RowDecoding.h"
#include "data/RowLoader.h"
#include "edit/ApplicantDeletion.h"
#include "edit/ReviewFlags.h"
#include "server/ServerResultKeys.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <functional>

namespace kvam {

// The counter is shared with each RowLoader so that both threads compare the same generation.
GrxxQueryModel::GrxxQueryModel(QObject *parent)
    : QAbstractTableModel(parent), m_generation(std::make_shared<std::atomic<quint64>>(0))
{
    // RowResult crosses threads through a queued signal, so it must be a registered metatype.
    qRegisterMetaType<RowResult>();
}

GrxxQueryModel::~GrxxQueryModel()
{
    // Bumped before stopping so requests still queued on the loader are skipped.
    ++*m_generation;
    stopLoader();
}

QString GrxxQueryModel::placeholder() { return QStringLiteral("…"); }

QString GrxxQueryModel::failedText() { return QStringLiteral("读取失败"); }

void GrxxQueryModel::resetState()
{
    // Results still in flight now carry an old generation and are dropped by received; clearing
    // m_inFlight lets dispatch send again.
    ++*m_generation;
    m_keys.clear();
    m_cache.clear();
    m_failed.clear();
    m_failureReported = false;
    m_pending.clear();
    m_wanted.clear();
    m_inFlight = 0;
}

// Created once and kept across openings; the loaded signal reaches received on the model's thread
// because the loader lives on another.
void GrxxQueryModel::startLoader()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("kvam-rows"));
    m_loader = new RowLoader(m_generation);
    m_loader->moveToThread(m_thread);
    connect(m_loader, &RowLoader::loaded, this, &GrxxQueryModel::received);
    m_thread->start();
}

void GrxxQueryModel::stopLoader()
{
    if (!m_thread)
        return;
    // Requests still queued belong to an old generation and are skipped.
    QMetaObject::invokeMethod(m_loader, &RowLoader::release, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_loader;
    delete m_thread;
    m_loader = nullptr;
    m_thread = nullptr;
}

// Orders by the column's sort expression if set, else by its quoted name with inner quotes doubled
// (a"b becomes "a""b").
bool GrxxQueryModel::readKeys(ResultKeys &keys, QString *error) const
{
    QString order;
    QString expression;
    if (m_sortColumn >= 0) {
        expression = m_sortExpressions.value(m_sortColumn);
        if (expression.isEmpty()) {
            QString name = m_columns.value(m_sortColumn);
            expression = QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        }
    }
    if (isServerConnection(m_db)) {
        // The server reads codes: the program sorts by the names shown.
        ServerResultKeys::Decode decode;
        if (m_sortColumn >= 0 && m_decoding)
            decode = [this](const QVariant &stored) { return m_decoding->value(m_sortColumn, stored); };
        return ServerResultKeys::read(m_db, m_statement, expression, m_sortOrder, keys, error, decode);
    }
    if (m_sortColumn >= 0) {
        // Without the function the column sorts by its plain value; with it, descending on x gives
        // ORDER BY kvam_order("x") DESC, z_zjhm DESC, ties falling in key order.
        if (registerDisplayOrder(m_db))
            expression = QStringLiteral("kvam_order(%1)").arg(expression);
        const QString direction = m_sortOrder == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC");
        order = QStringLiteral("\nORDER BY %1 %2, z_zjhm %2").arg(expression, direction);
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT z_zjhm FROM (\n%1\n) AS r%2").arg(m_statement, order))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    keys.clear();
    // Keys are kept as UTF-8 bytes.
    while (query.next())
        keys.append(query.value(0).toString().toUtf8());
    // An error part way through leaves no partial key list behind.
    if (query.lastError().isValid()) {
        if (error)
            *error = query.lastError().text();
        keys.clear();
        return false;
    }
    return true;
}

bool GrxxQueryModel::open(const QSqlDatabase &db, const QString &statement, QString *error,
                          std::shared_ptr<const RowDecoding> decoding)
{
    // The reset brackets everything, including failures, through done; stopLoader comes after the
    // generation bump.
    beginResetModel();
    resetState();
    stopLoader();
    const auto done = [this](bool ok) {
        endResetModel();
        return ok;
    };
    m_open = false;
    m_columns.clear();
    m_captions.clear();
    m_db = db;
    m_statement = statement;
    m_decoding = std::move(decoding);

    QSqlQuery probe(db);
    // LIMIT 0 yields the column names without reading any row.
    if (!probe.exec(QStringLiteral("SELECT * FROM (\n%1\n) AS r LIMIT 0").arg(statement))) {
        if (error)
            *error = probe.lastError().text();
        return done(false);
    }
    const QSqlRecord record = probe.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
    // Rows are fetched by this column, so a result without it cannot be opened.
    m_keyColumn = static_cast<int>(m_columns.indexOf(QStringLiteral("z_zjhm")));
    if (m_keyColumn < 0) {
        if (error)
            *error = QStringLiteral("the result has no column z_zjhm");
        return done(false);
    }
    m_captions = QStringList(m_columns.size(), QString());
    // The sort order chosen before survives reopening if its column still exists.
    if (m_sortColumn >= m_columns.size())
        m_sortColumn = -1;

    // Only the key column is computed here: SQLite leaves the name look-ups
    // of the other columns out of this scan.
    if (!readKeys(m_keys, error))
        return done(false);
    // The first page, so the first rows show with the count.
    QString failure;
    // For 600 keys this loads rows 0 to 255; for none, last is -1 and nothing is fetched. m_open
    // is still false, so no dataChanged fires inside the reset.
    if (!loadRows(0, std::min(PageSize, m_keys.size()) - 1, &failure)) {
        if (error)
            *error = failure;
        m_keys.clear();
        m_cache.clear();
        return done(false);
    }
    m_open = true;
    return done(true);
}

void GrxxQueryModel::close()
{
    beginResetModel();
    resetState();
    stopLoader();
    m_open = false;
    m_columns.clear();
    m_captions.clear();
    m_db = QSqlDatabase();
    m_decoding.reset();
    endResetModel();
}

int GrxxQueryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_keys.size(); }

int GrxxQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString GrxxQueryModel::zjhm(int row) const { return m_keys.at(row); }

// A row is loaded once its key has an entry in the cache, even an empty one.
bool GrxxQueryModel::isRowLoaded(int row) const
{
    return row >= 0 && row < rowCount() && m_cache.contains(m_keys.at(row));
}

QVariant GrxxQueryModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const QVariantList *values = m_cache.find(m_keys.at(row));
    return values ? values->value(column) : QVariant();
}

// Fetches in batches of PageSize: rows 0 to 599 go as 0–255, 256–511, 512–599, each asking only
// for keys not yet cached.
bool GrxxQueryModel::loadRows(int first, int last, QString *error)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    for (int start = first; start <= last; start += PageSize) {
        QStringList keys;
        for (int row = start; row <= std::min(last, start + PageSize - 1); ++row) {
            const QString key = m_keys.at(row);
            if (!m_cache.contains(key))
                keys << key;
        }
        QHash<QString, QVariantList> rows;
        QString failure;
        if (!RowLoader::fetch(m_db, m_statement, m_keyColumn, keys, &rows, &failure, m_decoding.get())) {
            if (error)
                *error = failure;
            return false;
        }
        // A row deleted by someone else since the result was read shows
        // only its number.
        for (const QString &key : keys) {
            // A key fetched here drops out of m_pending, so a slower answer from the loader for it
            // is ignored, and out of m_failed, so it shows again.
            m_pending.remove(key);
            m_failed.remove(key);
            if (!rows.contains(key))
                rows.insert(key, {});
        }
        m_cache.insertBatch(rows);
    }
    // Rows a view showed as being fetched (not while opening).
    if (m_open && first <= last)
        Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    return true;
}

// Moves page to the newest end and keeps the last PagesWanted: with pages 1 to 8 wanted, wanting 9
// forgets 1. It is const because data() calls it.
void GrxxQueryModel::want(int page) const
{
    m_wanted.removeOne(page);
    m_wanted << page;
    if (m_wanted.size() > PagesWanted)
        m_wanted.removeFirst();
    const_cast<GrxxQueryModel *>(this)->dispatch();
}

// Sends at most one request at a time, taking the newest wanted page first; a page whose keys are
// all cached, pending or failed is skipped.
void GrxxQueryModel::dispatch()
{
    if (m_inFlight || !m_open)
        return;
    while (!m_wanted.isEmpty()) {
        const int page = m_wanted.takeLast();
        RowRequest request;
        request.firstRow = page * PageSize;
        // Clamped to the result: with 600 rows, page 2 covers rows 512 to 599.
        request.lastRow = std::min(rowCount(), request.firstRow + PageSize) - 1;
        for (int row = request.firstRow; row <= request.lastRow; ++row) {
            const QString key = m_keys.at(row);
            if (!m_cache.contains(key) && !m_pending.contains(key) && !m_failed.contains(key))
                request.keys << key;
        }
        if (request.keys.isEmpty())
            continue;
        request.generation = m_generation->load();
        request.ticket = ++m_lastTicket;
        request.connection = m_db.connectionName();
        request.statement = m_statement;
        request.keyColumn = m_keyColumn;
        request.decoding = m_decoding;
        request.layout = m_layout;
        for (const QString &key : std::as_const(request.keys))
            m_pending.insert(key, request.ticket);
        // Blocks further dispatch until received sees this ticket.
        m_inFlight = request.ticket;
        startLoader();
        QMetaObject::invokeMethod(
            m_loader, [loader = m_loader, request]() { loader->load(request); }, Qt::QueuedConnection);
        return;
    }
}

// Takes only keys still pending under this request's ticket, caches or fails them, repaints, then
// dispatches the next wanted page.
void GrxxQueryModel::received(const RowResult &result)
{
    const RowRequest &request = result.request;
    if (request.generation != m_generation->load())
        return; // a result of a replaced query
    if (request.ticket == m_inFlight)
        m_inFlight = 0;
    // A key whose row was written or fetched since has no say here.
    QStringList keys;
    for (const QString &key : request.keys) {
        const auto it = m_pending.constFind(key);
        if (it != m_pending.constEnd() && it.value() == request.ticket) {
            m_pending.erase(it);
            keys << key;
        }
    }
    if (!result.ok) {
        rowsFailed(keys, result.error);
    } else {
        QHash<QString, QVariantList> rows;
        for (const QString &key : std::as_const(keys))
            rows.insert(key, result.rows.value(key));
        m_cache.insertBatch(rows);
    }
    if (!keys.isEmpty() && rowCount() > 0) {
        // If rows were reordered or removed since the request, its range no longer matches, so the
        // whole table is repainted.
        const bool sameRows = request.layout == m_layout;
        const int first = sameRows ? request.firstRow : 0;
        const int last = sameRows ? std::min(request.lastRow, rowCount() - 1) : rowCount() - 1;
        if (first <= last)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
    dispatch();
}

// The failed keys are not asked for again until loadRows fetches them; the signal fires once until
// the next reset.
void GrxxQueryModel::rowsFailed(const QStringList &keys, const QString &detail)
{
    for (const QString &key : keys)
        m_failed.insert(key);
    if (!m_failureReported) {
        m_failureReported = true;
        Q_EMIT fetchFailed(detail);
    }
}

QVariant GrxxQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != RowStateRole)
        return {};
    const QString key = m_keys.at(index.row());
    if (const QVariantList *values = m_cache.find(key)) {
        if (role == RowStateRole)
            return QVariant::fromValue(RowState::Held);
        // An empty list is a row no longer in the table: only its key column shows.
        if (values->isEmpty())
            return index.column() == m_keyColumn ? QVariant(key) : QVariant();
        const QVariant v = values->value(index.column());
        return v.isNull() ? QVariant() : v;
    }
    const bool failed = m_failed.contains(key);
    if (role == RowStateRole)
        return QVariant::fromValue(failed ? RowState::Failed : RowState::Fetching);
    if (failed)
        return failedText();
    // A missing row asks for its page, row 600 being page 2, and shows the placeholder meanwhile.
    want(index.row() / PageSize);
    return placeholder();
}

QVariant GrxxQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString caption = m_captions.value(section);
    return caption.isEmpty() ? m_columns.value(section) : caption;
}

void GrxxQueryModel::setCaption(int column, const QString &caption)
{
    if (column < 0 || column >= m_captions.size())
        return;
    m_captions[column] = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

// Kept across openings; open and close leave these expressions in place.
void GrxxQueryModel::setSortExpression(int column, const QString &expression)
{
    m_sortExpressions.insert(column, expression);
}

// Wanted page numbers point at old row positions, so they are dropped; the layout bump marks
// requests in flight as out of date.
void GrxxQueryModel::orderChanged()
{
    ++m_layout;
    m_wanted.clear();
}

bool GrxxQueryModel::sortBy(int column, Qt::SortOrder order, QString *error)
{
    const int previousColumn = m_sortColumn;
    const Qt::SortOrder previousOrder = m_sortOrder;
    // Stored even when closed, so the next open reads keys in this order; a failure below restores
    // the previous choice.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_open)
        return true;
    ResultKeys sorted;
    if (column < 0 || column >= columnCount() || !readKeys(sorted, error)) {
        if (error && column >= columnCount())
            *error = QStringLiteral("no column %1").arg(column);
        m_sortColumn = previousColumn;
        m_sortOrder = previousOrder;
        return false;
    }
    // A different key set means the table changed underneath, so the model resets to the new keys
    // instead of moving rows.
    if (sorted.size() != m_keys.size() || sorted.digest() != m_keys.digest()) {
        // Someone else changed the table since it was read: read it anew.
        beginResetModel();
        m_keys = std::move(sorted);
        orderChanged();
        endResetModel();
        return true;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QHash<QByteArray, int> newRow;
    for (const QModelIndex &index : from)
        newRow.insert(m_keys.bytes(index.row()).toByteArray(), -1);
    // Maps each key a persistent index points at to its new row; the scan is skipped entirely when
    // there are no persistent indexes.
    for (int row = 0; row < sorted.size() && !newRow.isEmpty(); ++row) {
        // fromRawData wraps the bytes without copying, for a lookup only.
        const auto it = newRow.find(QByteArray::fromRawData(sorted.bytes(row).data(), sorted.bytes(row).size()));
        if (it != newRow.end())
            it.value() = row;
    }
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int row = newRow.value(m_keys.bytes(index.row()).toByteArray(), -1);
        // A key absent from the new order would leave its index invalid.
        to << (row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    m_keys = std::move(sorted);
    changePersistentIndexList(from, to);
    orderChanged();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void GrxxQueryModel::sort(int column, Qt::SortOrder order)
{
    QString error;
    // A failed sort reaches the user through fetchFailed.
    if (!sortBy(column, order, &error))
        Q_EMIT fetchFailed(error);
}

int GrxxQueryModel::findRow(const QString &text, int from, QString *error) const
{
    const QString wanted = text.trimmed();
    const int rows = rowCount();
    if (wanted.isEmpty() || rows == 0)
        return -1;
    if (from < 0 || from >= rows)
        from = 0;
    auto roundFrom = [&](const std::function<bool(QByteArrayView)> &matches) {
        for (int i = 0; i < rows; ++i) {
            // Wraps round: with 10 rows and from 7, rows 7, 8, 9, 0 and so on to 6 are tried.
            const int row = (from + i) % rows;
            if (matches(m_keys.bytes(row)))
                return row;
        }
        return -1;
    };
    // An identity card's check letter may be typed in lower case.
    const QByteArray number = wanted.toUtf8();
    const QByteArray card = normalizedIdNumber(wanted, IdentityCardType).toUtf8();
    // Either the text as typed or its normalized identity-card form matches a key.
    if (const int row = roundFrom([&](QByteArrayView key) { return key == number || key == card; }); row >= 0)
        return row;

    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Names are looked up in grjbxx00 itself, so a name whose numbers are all outside the result
    // finds no row.
    query.prepare(QStringLiteral("SELECT z_zjhm FROM grjbxx00 WHERE trim(z_xm) = :p_xm"));
    query.bindValue(QStringLiteral(":p_xm"), wanted);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return -1;
    }
    QSet<QByteArray> named;
    while (query.next())
        named.insert(query.value(0).toString().toUtf8());
    if (named.isEmpty())
        return -1;
    return roundFrom(
        [&](QByteArrayView key) { return named.contains(QByteArray::fromRawData(key.data(), key.size())); });
}

bool GrxxQueryModel::setFlags(int row, const QVariant &shbz, const QVariant &psbz, const QVariant &zkbz, QString *error)
{
    if (!m_open || row < 0 || row >= rowCount()) {
        if (error)
            *error = QStringLiteral("no record");
        return false;
    }
    const QString key = zjhm(row);
    bool found = false;
    if (!writeReviewFlags(m_db, key, shbz, psbz, zkbz, found, error))
        return false;
    if (!found) {
        if (error)
            *error = QStringLiteral("no record %1 in grjbxx00").arg(key);
        return false;
    }
    // A fetch under way may have read the row before the write.
    m_pending.remove(key);
    QSqlQuery stored(m_db);
    stored.prepare(QStringLiteral("SELECT z_shbz, z_psbz, z_zkbz FROM grjbxx00 WHERE z_zjhm = ?"));
    stored.addBindValue(key);
    if (stored.exec() && stored.next()) {
        const char *names[] = {"z_shbz", "z_psbz", "z_zkbz"};
        for (int i = 0; i < 3; ++i)
            m_cache.setValue(key, columnIndex(QString::fromLatin1(names[i])), stored.value(i));
    } else {
        // If the new values cannot be read, the row is dropped and fetched again when shown.
        m_cache.remove(key);
    }
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

bool GrxxQueryModel::deleteRows(const QList<int> &rows, QString *error)
{
    if (!m_open) {
        if (error)
            *error = QStringLiteral("no records");
        return false;
    }
    QList<int> sorted;
    for (int row : rows) {
        if (row >= 0 && row < rowCount())
            sorted << row;
    }
    // Out-of-range rows are dropped, then the rest sorted and deduplicated so each run is
    // contiguous.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList numbers;
    for (int row : std::as_const(sorted))
        numbers << zjhm(row);
    if (!deleteApplicants(m_db, numbers, error))
        return false;

    // From the bottom up, so the rows above a range keep their numbers.
    for (qsizetype end = sorted.size() - 1; end >= 0;) {
        qsizetype start = end;
        // Extends the run downward: rows {2,3,4,9} are removed as 9 first, then 2 to 4.
        while (start > 0 && sorted.at(start - 1) == sorted.at(start) - 1)
            --start;
        const int first = sorted.at(start);
        const int last = sorted.at(end);
        // Keys are taken before removeRows, since zjhm reads the positions being removed.
        QStringList keys;
        for (int row = first; row <= last; ++row)
            keys << zjhm(row);
        beginRemoveRows({}, first, last);
        m_keys.removeRows(first, last);
        orderChanged();
        endRemoveRows();
        for (const QString &key : std::as_const(keys)) {
            m_cache.remove(key);
            m_pending.remove(key);
            m_failed.remove(key);
        }
        end = start - 1;
    }
    return true;
}

} // namespace kvam
