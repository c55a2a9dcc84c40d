#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <string>

namespace kvam::cli {

// One field of a TSV line: NULL as an empty field, a tab or line break
// inside the value as \t, \n (\r).
QString tsvField(const QVariant &value);
QString tsvLine(const QStringList &fields);

// Writes the header line and every remaining row of an active query to
// standard output.
void printTsv(const QStringList &header, QSqlQuery &rows);

// TSV lines of UTF-8 fields, gathered and written to a file in large pieces:
// for long results read straight from the database.
class TsvWriter {
public:
    explicit TsvWriter(std::FILE *file);
    ~TsvWriter() { flush(); }
    TsvWriter(const TsvWriter &) = delete;
    TsvWriter &operator=(const TsvWriter &) = delete;

    // A field of size bytes; a null text (NULL) is an empty field.
    void field(const char *text, int size)
    {
        if (m_fieldsInLine++)
            m_buffer += '\t';
        if (text)
            appendEscaped(text, size_t(size));
    }
    void endLine();
    void flush();

private:
    void appendEscaped(const char *text, size_t size);

    std::FILE *m_file;
    std::string m_buffer;
    int m_fieldsInLine = 0;
};

} // namespace kvam::cli
