#include "app/NativeLook.h"

namespace Varnel {

// Native controls elsewhere fit the layout's sizes as they are.
void FitSelectorToChoices(wxComboBox*) {}
void UseClassicScrollBars(wxWindow*) {}
void UseCompactSelectors() {}
void UseCompactStrip(wxWindow*) {}
void FitButtonToLabel(wxButton*) {}
// Windows' sliders draw their own focus rectangle.
void ShowKeyboardFocus() {}
void RequestUserPosition(wxWindow*, int, int) {}

}  // namespace Varnel
