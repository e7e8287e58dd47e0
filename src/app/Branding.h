#pragma once

#include "Version.h"

// Product and maker texts shown on the splash card, in the About dialog and in
// the Help menu.
namespace Varnel::Branding {

inline constexpr const char* kProduct = "Varnel";
inline constexpr const char* kVersion = "Version " VARNEL_VERSION;
inline constexpr const char* kProductLong = "Educational Oscilloscope Kit";
inline constexpr const char* kModel = "Moravel";
inline constexpr const char* kMaker = "Dellmark";
inline constexpr const char* kMakerUrl = "https://www.dellmark.example/varnel";
inline constexpr const char* kMakerUrlShort = "www.dellmark.example";
inline constexpr const char* kCopyright = "Copyright (c) 2026 Dellmark";
inline constexpr const char* kRights =
    "All rights reserved.\nA teaching kit, not a calibrated tool.";

}  // namespace Varnel::Branding
