// placeholder: being written
#include "app/MainFrame.h"
namespace Varnel {
void MainFrame::CreateControls() {}
}  // namespace Varnel
