// placeholder: being written
#include "app/App.h"
namespace Varnel {
bool App::OnInit() { return false; }
void SelectStandardPathsLayout() {}
}  // namespace Varnel
