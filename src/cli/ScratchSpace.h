#pragma once

#include <QString>

namespace kvam::cli {

// The temporary folders of one kvam-cli process (the workbook and document
// writers stage their parts in them) live under one folder of its own,
// kvam-cli.PID in the system's temporary folder, which TMPDIR then names.
// It goes when the process ends, also on SIGTERM, SIGHUP, SIGQUIT or a
// second Ctrl+C; the folders of processes killed outright are removed by
// the next kvam-cli that starts.
class ScratchSpace {
public:
    ScratchSpace();
    ~ScratchSpace();
    ScratchSpace(const ScratchSpace &) = delete;
    ScratchSpace &operator=(const ScratchSpace &) = delete;

    QString path() const { return m_path; }

private:
    QString m_path;
};

// The handler of the signals that end kvam-cli: removes the folder, then
// ends the process as the signal would (only async-signal-safe calls).
extern "C" void endOnSignal(int signal);

} // namespace kvam::cli
