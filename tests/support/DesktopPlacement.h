#pragma once

#include <QPoint>

class QWidget;

namespace kvam::test {

// How far the middle of window, frame included, lies from the middle of the
// available desktop of its screen.
QPoint offsetFromDesktopCentre(const QWidget *window);

} // namespace kvam::test
