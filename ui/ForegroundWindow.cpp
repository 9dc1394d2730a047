/*
 * Shows, raises and activates a window, in that order; null is ignored.
 */
#include "ui/ForegroundWindow.h"

#include <QWidget>

namespace ui {

void ForceForegroundWindow(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace ui
