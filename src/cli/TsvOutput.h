#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <string>

namespace kvam::cli {

// One field of a TSV line: NULL as an empty field, a tab or line break
// inside the value as \t, \n (\r), other control characters escaped too.
QString tsvField(const QVariant &value);
QString tsvLine(const QStringList &fields);

// TSV lines of UTF-8 fields, escaped as tsvField() escapes them (ill-formed
// UTF-8 as U+FFFD), gathered and written to a file in large pieces: for long
// results read straight from the database.
class TsvWriter {
public:
    explicit TsvWriter(std::FILE *file);
    ~TsvWriter() { flush(); }
    TsvWriter(const TsvWriter &) = delete;
    TsvWriter &operator=(const TsvWriter &) = delete;

    // A field of size bytes; a null text (NULL) is an empty field.
    void field(const char *text, int size);
    void endLine();
    void flush();

private:
    std::FILE *m_file;
    std::string m_buffer;
    QByteArray m_escaped; // the rare field that needs escaping
    int m_fieldsInLine = 0;
};

} // namespace kvam::cli
