#pragma once

namespace kvam {

// Sets the running application up as the desktop program shows itself: its
// name, the Chinese locale with Qt's Chinese texts (dialog buttons, file
// dialogs), and a Chinese font. No application name is appended to the
// windows' captions: each shows its own text exactly.
void setUpApplication();

} // namespace kvam
