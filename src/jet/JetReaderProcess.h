#pragma once

#include <QString>
#include <QStringList>

// Runs kvam-jet-reader, the child program that reads a Jet file with libmdb
// and writes what it read into a new SQLite file. libmdb trusts the file: on
// a damaged one it may hang, eat memory without end, write without end or
// crash. So the child runs with limits on its address space, processor time,
// file size and open files, without core dumps, with nothing from our
// environment, and is killed at a wall-clock deadline. Nothing of the child
// is read but its exit status and its output file.
namespace kvam {

struct JetReadLimits {
    qint64 addressSpace = 0; // bytes
    int cpuSeconds = 0;
    qint64 fileSize = 0; // bytes, the largest file the child may write
    int wallMilliseconds = 0;
};

// Limits for a Jet file of the given size: generous for a province's
// database, tight for what a damaged file makes libmdb do.
JetReadLimits jetReadLimits(qint64 jetFileSize);

enum class JetReadFailure {
    None,
    NoReader,     // the child program is missing or cannot start
    Refused,      // the child said the file cannot be read (see the output)
    Crashed,      // killed by a signal or a limit, or an exit status we never give
    TimedOut,     // killed at the deadline
    OutputFailed, // the child could not write its output
};

struct JetReadResult {
    JetReadFailure failure = JetReadFailure::None;
    QString detail; // for error.log
};

// Reads tables (all user tables when empty) of jetFile into outputFile, which
// must not exist. Blocks the calling thread until the child has ended.
JetReadResult runJetReader(const QString &jetFile, const QString &outputFile, const QStringList &tables,
                           const JetReadLimits &limits);

// The child program: kvam-jet-reader beside the running program.
QString jetReaderProgram();
// Tests run from another folder than the program's; they name it here.
void setJetReaderProgram(const QString &program);

} // namespace kvam
