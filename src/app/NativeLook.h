#pragma once

#include <functional>

class wxButton;
class wxComboBox;
class wxWindow;

namespace Varnel {

// Toolkit-specific adjustments that keep the control strip readable where the
// native controls are larger than the sizes the layout was drawn for. The GTK
// version lives in NativeLookGtk.cpp; elsewhere these do nothing.

// Runs `start`, the toolkit's start-up, and returns what it returns. GTK
// opens OpenGL while it starts only to pick window visuals that suit it, and
// that maps Mesa with its shader compiler (about 50 MB resident) into a
// program that never draws with OpenGL; here it starts without. A choice of
// the user's own (GDK_GL set) is left alone, and the programs started later
// (the browser with the guide) get the environment the user gave.
bool StartToolkitWithoutOpenGL(const std::function<bool()>& start);

// Has `window`, which handles no erase events, show the theme's background
// without raising one. For that event wxGTK makes a DC on each paint of the
// window or of any child, and the DC asks the theme for the window's font and
// colours each time: for the main window, a cost on every frame the plot
// draws.
void ShowThemeBackgroundOnly(wxWindow* window);

// Makes `combo` at least as wide as its longest choice needs.
void FitSelectorToChoices(wxComboBox* combo);

// Asks a scrolled window for scroll bars that take room of their own rather
// than overlays that show only while the pointer moves over them.
void UseClassicScrollBars(wxWindow* scrolledWindow);

// Tightens the padding of selectors; called once before controls are built.
void UseCompactSelectors();

// Makes a button of natural size no wider than its label needs.
void FitButtonToLabel(wxButton* button);

// Fits the control strip's texts to the width its layout was drawn for; called
// on the strip before its controls are created, which take its font.
void UseCompactStrip(wxWindow* strip);

// Makes the controls that show no focus of their own (GTK's sliders) mark it,
// so a keyboard user sees where Tab has gone; called once.
void ShowKeyboardFocus();

// Asks the window manager to put a top-level window that is not shown yet at
// (x, y), as a place the user chose: window managers (openbox among them)
// place a new window by their own rule and honour only a user's position.
// Elsewhere the toolkit's own move is honoured and this does nothing.
void RequestUserPosition(wxWindow* topLevel, int x, int y);

}  // namespace Varnel
