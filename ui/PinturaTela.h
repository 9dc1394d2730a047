#pragma once
// How the screen paints: set once, right after the application object is made.

namespace ui {

// Qt splits every large fill or image blit of a repaint over its global thread pool and waits
// for the parts. The till's repaints are small and frequent (each closing stage repaints the
// status window and whatever the form marked dirty), so the hand-over to other threads and
// back costs more CPU than the fill: the pool keeps one thread, which paints the parts in turn.
void AjustarPinturaTela();

} // namespace ui
