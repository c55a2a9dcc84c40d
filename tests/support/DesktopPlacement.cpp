/*
 * Measures a window's offset from its screen's desktop centre: zero means centred, and positive y
 * lies below.
 */
#include "support/DesktopPlacement.h"

#include <QScreen>
#include <QWidget>

namespace kvam::test {

QPoint offsetFromDesktopCentre(const QWidget *window)
{
    return window->frameGeometry().center() - window->screen()->availableGeometry().center();
}

} // namespace kvam::test
