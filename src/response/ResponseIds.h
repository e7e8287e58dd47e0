#pragma once

namespace Varnel {

// The frequency-response window and the main window's item that opens it
// (6300-6319).
enum ResponseId {
    ID_FrequencyResponse = 6300,  // Tools > Frequency Response...
    ID_ResponseStart = 6301,
    ID_ResponseCancel = 6302,
    ID_ResponseOpen = 6303,
    ID_ResponseExportCsv = 6304,
    ID_ResponseExportPng = 6305,
    ID_ResponseClose = 6306,
    ID_ResponseFrom = 6307,
    ID_ResponseTo = 6308,
    ID_ResponsePerDecade = 6309,
    ID_ResponseAmplitude = 6310,
    ID_ResponseReference = 6311,
    ID_ResponseCornerReference = 6312,
    ID_ResponsePlot = 6313,
    ID_ResponseTimer = 6314,
};

}  // namespace Varnel
