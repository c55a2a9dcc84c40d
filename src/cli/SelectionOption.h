#pragma once

#include "cli/CliCommand.h"
#include "data/CurrentSelection.h"

#include <optional>

namespace kvam::cli {

// The selection of a command that reads the current selection: --all (every
// record), --condition-file F, or else DIR/querycon.sql.
class SelectionOption {
public:
    // Takes the two options out of args.
    explicit SelectionOption(Arguments &args);

    // Both options at once: wrong usage.
    bool conflicting() const { return m_all && m_file.has_value(); }
    // Either option was given.
    bool given() const { return m_all || m_file.has_value(); }

    // The chosen selection. A condition file that does not exist is reported
    // (no condition was chosen, and how to choose one) and gives none.
    std::optional<CurrentSelection> selection() const;

private:
    bool m_all = false;
    std::optional<QString> m_file;
};

} // namespace kvam::cli
