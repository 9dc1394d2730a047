/*
 * Caps Qt's global thread pool at one thread, for the whole process.
 */
#include "ui/PinturaTela.h"

#include <QThreadPool>

namespace ui {

void AjustarPinturaTela()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace ui
