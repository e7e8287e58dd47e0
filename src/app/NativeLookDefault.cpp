#include "app/NativeLook.h"

namespace Varnel {

// Native controls elsewhere fit the layout's sizes as they are.
void FitSelectorToChoices(wxComboBox*) {}
void UseClassicScrollBars(wxWindow*) {}
void UseCompactSelectors() {}
void UseCompactStrip(wxWindow*) {}
void FitButtonToLabel(wxButton*) {}

}  // namespace Varnel
