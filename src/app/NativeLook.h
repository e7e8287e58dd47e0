#pragma once

class wxButton;
class wxComboBox;
class wxWindow;

namespace Varnel {

// Toolkit-specific adjustments that keep the control strip readable where the
// native controls are larger than the sizes the layout was drawn for. The GTK
// version lives in NativeLookGtk.cpp; elsewhere these do nothing.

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
