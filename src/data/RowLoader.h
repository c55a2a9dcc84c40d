#pragma once

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <memory>

namespace kvam {

class RowDecoding;

// Rows of a result wanted by their identity numbers. The generation names
// the opening of the result the rows are for; the ticket names the request.
struct RowRequest {
    quint64 generation = 0;
    quint64 ticket = 0;
    QString connection; // the connection the result was opened on
    QString statement;
    int keyColumn = -1;
    QStringList keys;
    int firstRow = 0; // the rows the keys had when asked for
    int lastRow = -1;
    quint64 layout = 0;
    std::shared_ptr<const RowDecoding> decoding; // none: the values as read
};

struct RowResult {
    RowRequest request;
    bool ok = false;
    QHash<QString, QVariantList> rows;
    QString error;
};

// Fetches rows of a result on a thread of its own, with a connection of its
// own cloned from the result's. A request of a generation that is no longer
// the current one is skipped.
class RowLoader : public QObject {
    Q_OBJECT
public:
    explicit RowLoader(std::shared_ptr<const std::atomic<quint64>> currentGeneration);
    ~RowLoader() override;

    // The rows of statement (run on db) whose column keyColumn holds one of
    // keys, by key, decoded with decoding when there is one. A key without a
    // row is left out.
    static bool fetch(const QSqlDatabase &db, const QString &statement, int keyColumn, const QStringList &keys,
                      QHash<QString, QVariantList> *rows, QString *error, const RowDecoding *decoding = nullptr);

    // Runs on the loader's thread.
    void load(const RowRequest &request);
    // Closes the loader's connection, so the database file is free.
    void release();

Q_SIGNALS:
    void loaded(const kvam::RowResult &result);

private:
    QSqlDatabase connection(const QString &source, QString *error);

    std::shared_ptr<const std::atomic<quint64>> m_currentGeneration;
    QString m_name;
    QString m_source;
};

} // namespace kvam

Q_DECLARE_METATYPE(kvam::RowResult)
