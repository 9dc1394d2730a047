#pragma once
class QWidget;

namespace ui {

// Shows the window, raises it and gives it the focus.
void ForceForegroundWindow(QWidget* window);

} // namespace ui
