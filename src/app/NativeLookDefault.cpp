#include "app/NativeLook.h"

namespace Varnel {

// Elsewhere the toolkit opens no OpenGL of its own accord.
bool StartToolkitWithoutOpenGL(const std::function<bool()>& start) {
    return start();
}

// Elsewhere the erase event costs no theme lookups.
void ShowThemeBackgroundOnly(wxWindow*) {}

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
