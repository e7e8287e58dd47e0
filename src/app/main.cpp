#include "app/App.h"

wxIMPLEMENT_APP(Varnel::App);
