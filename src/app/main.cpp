#include <cstdio>
#include <string>

#include <wx/app.h>

#include "app/App.h"
#include "app/CommandLine.h"
#include "remote/RemoteOptions.h"

wxIMPLEMENT_APP_NO_MAIN(Varnel::App);

int main(int argc, char** argv) {
    // The toolkit's own parse does not know --remote[=PORT]: take it out
    // first. A malformed one stays, and the parse below refuses it.
    std::string remoteError;
    Varnel::SetRemoteRequestedAtStart(Varnel::TakeRemoteOption(argc, argv, remoteError));
    if (!remoteError.empty()) {
        std::fprintf(stderr, "varnel: %s\n", remoteError.c_str());
        return 1;
    }
    const int status = Varnel::AnswerCommandLine(argc, argv);
    if (status >= 0) return status;
    return wxEntry(argc, argv);
}
