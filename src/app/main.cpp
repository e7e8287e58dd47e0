/*
 * Lets the command line answer first and enters wxWidgets only on a negative status.
 */
#include <wx/app.h>

#include "app/App.h"
#include "app/CommandLine.h"

wxIMPLEMENT_APP_NO_MAIN(Varnel::App);

int main(int argc, char** argv) {
    const int status = Varnel::AnswerCommandLine(argc, argv);
    if (status >= 0) return status;
    return wxEntry(argc, argv);
}
