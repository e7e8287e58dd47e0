// placeholder: being written
#include "app/MainFrame.h"
namespace Varnel {
void MainFrame::SendCommand(const std::string&) {}
void MainFrame::SendSyncCommand() {}
void MainFrame::SendSigGenCommand(int) {}
}  // namespace Varnel
