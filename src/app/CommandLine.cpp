#include "app/CommandLine.h"

#include <cstdio>

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include "app/Branding.h"

namespace Varnel {

namespace {

// -h and --verbose are the switches the toolkit's own parse in App::OnInit
// takes; they are described again here so this parse accepts them too.
const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "verbose", "log more detail", wxCMD_LINE_VAL_NONE, 0},
    // Taken out of the command line before this parse (TakeRemoteOption);
    // described here so that --help lists it.
    {wxCMD_LINE_SWITCH, nullptr, "remote",
     "let scripts on this computer drive the window over SCPI, for this session "
     "(127.0.0.1 and ::1 only; --remote=PORT for a port other than 5025)",
     wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END,
};

}  // namespace

int AnswerCommandLine(int argc, char** argv) {
    wxCmdLineParser parser(kOptions, argc, argv);
    parser.SetLogo(wxString::Format(
        "%s %s: the desktop companion of the %s educational oscilloscope kit.\n"
        "Finds the kit on a serial port (COM1 to COM256) and shows its two channels.\n",
        Branding::kProduct, VARNEL_VERSION, Branding::kProduct));

    // No application object exists yet, so the parser's error messages need
    // somewhere to go; restore whatever was there for the app proper.
    wxMessageOutputStderr toStderr;
    wxMessageOutput* previous = wxMessageOutput::Set(&toStderr);
    const int result = parser.Parse(false);
    wxMessageOutput::Set(previous);

    if (result == -1) {
        std::fputs(parser.GetUsageString().utf8_str(), stdout);
        return 0;
    }
    if (result != 0) {
        std::fprintf(stderr, "Try '%s --help' for the options.\n",
                     wxString(argc > 0 ? argv[0] : "varnel").utf8_str().data());
        return 1;
    }
    if (parser.Found("version")) {
        std::printf("%s %s\n", Branding::kProduct, VARNEL_VERSION);
        return 0;
    }
    return -1;
}

}  // namespace Varnel
