#pragma once
// Boxes of the scripted interface that behave as the program's real ones do
// while they are up: a modal window of their own, with its own event loop,
// that takes the focus from the window under it.
class TScriptedUI;

// From now on each box of ui is such a window for a moment before it is answered.
void ShowBoxesModally(TScriptedUI& ui);
