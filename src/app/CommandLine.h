#pragma once

namespace Varnel {

// Answers the options that only print (--version, --help) and rejects a
// command line the app would not accept, all before the toolkit starts: wxGTK
// cannot start without a display, and these must work on a bare terminal.
// Returns the exit status when the program is done, or -1 when the app should
// start (the toolkit's standard processing then runs in App::OnInit).
int AnswerCommandLine(int argc, char** argv);

}  // namespace Varnel
