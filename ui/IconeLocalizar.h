#pragma once
// The find button's magnifier: image 24 of the program's shared image list, or one drawn here
// while the list is not loaded (a dialog opened on its own, in a test).
#include <QIcon>

namespace ui {

QIcon IconeLocalizar();

} // namespace ui
