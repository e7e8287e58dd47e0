#pragma once

namespace Varnel {

// Window and menu identifiers of the main window. The values are fixed: the
// preset items of the Load Preset submenu take ID_PresetFirst + i at run time.
enum ControlId {
    ID_Timer = 6001,
    ID_PortList,
    ID_Refresh,
    ID_Scale1,
    ID_Scale2,
    ID_Sweep,
    ID_Probe1,
    ID_Probe2,
    ID_SyncSource,
    ID_SyncPolarity,
    ID_SyncPos,
    ID_SyncLevel,
    ID_Hold,
    ID_FFT1,
    ID_FFT2,
    ID_Scope1,
    ID_Scope2,
    ID_Defaults,
    ID_SigGen1Wave,
    ID_SigGen2Wave,
    ID_SigGen1Freq,
    ID_SigGen2Freq,
    ID_SigGen1Ampl,
    ID_SigGen2Ampl,
    ID_SigGen1Set,
    ID_SigGen2Set,
    ID_Close,
    ID_About,
    ID_Website,
    ID_LogTX,
    ID_SavePreset,
    ID_BrowsePreset,
    ID_DeletePreset,
    ID_PresetFirst = 7000,
};

static_assert(ID_DeletePreset == 6033, "identifiers are consecutive from 6001");

// The plot's context menu, clear of the fixed identifiers above and of the
// preset items, which count up from ID_PresetFirst.
enum PlotMenuId {
    ID_CopyPicture = 6101,
    ID_SavePicture,
    ID_ExportSamples,
};

// The View menu and its twins in the plot's context menu (6120-6149).
enum ViewMenuId {
    ID_ViewMeasurements = 6120,
    ID_ViewCursors,
    ID_ViewSpectrumDb,
    ID_ViewCursorsOnChannel2,
    ID_ViewSpanFirst = 6130,  // one radio item per spectrum span, full first
    ID_ViewSpanLast = 6136,
};

// The View menu's Math and References submenu, in the plot's menu too
// (6250-6299): the math trace M, the phase readout, and the references.
enum MathMenuId {
    ID_MathShow = 6250,
    ID_MathOpFirst = 6251,  // one radio item per operation, A+B first
    ID_MathOpLast = 6262,
    ID_MathSettings = 6263,
    ID_MathScaleUp,
    ID_MathScaleDown,
    ID_MathScaleFit,
    ID_MathSpectrum,
    ID_MathXYOff,
    ID_MathXYA,
    ID_MathXYB,
    ID_MathCursors,
    ID_MathPhase,        // 6272
    ID_RefFirst = 6275,  // R1's items, then R2's, kRefIdsPerSlot apart
    ID_RefLast = 6275 + 2 * 10 - 1,
};
// A reference slot's items, in the order of their offsets from its first.
enum RefAction {
    kRefStoreCh1,
    kRefStoreCh2,
    kRefStoreM,
    kRefLoadCh1,
    kRefLoadCh2,
    kRefShow,
    kRefClear
};
inline constexpr int kRefIdsPerSlot = 10;

// The View menu's projector items, after the measuring aids (6180-6189).
enum ProjectorMenuId {
    ID_ViewTraceWidthFirst = 6180,  // one radio item per trace width, 1 pixel first
    ID_ViewTraceWidthLast = 6182,
    ID_ViewLargeLabels = 6183,
};

// Saving, reopening and recording captures (File menu and the plot's menu).
enum CaptureMenuId {
    ID_SaveCapture = 6150,
    ID_OpenCapture,
    ID_Record,
    ID_RecordTimer,
};

// Stepping through an opened recording (File menu and the plot's menu).
enum PlaybackId {
    ID_FrameNext = 6360,
    ID_FramePrevious,
    ID_FrameFirst,
    ID_FrameLast,
    ID_FramePlay,  // play from the frame shown to the last, or pause
    ID_PlaybackTimer,
    ID_PlayAsFastAsItDraws,  // check item: not at the recorded pace
    ID_FrameSlider,          // under the plot while a recording is open
};

// The user's guide (Help menu) and the keys of the scope's common actions,
// which have no menu item of their own (6190-6199).
enum HelpKeyId {
    ID_UserGuide = 6190,
    ID_KeyHold,
    ID_KeySweepNext,
    ID_KeySweepPrevious,
    ID_KeyScale1Next,
    ID_KeyScale1Previous,
    ID_KeyScale2Next,
    ID_KeyScale2Previous,
    ID_KeyFft1,
    ID_KeyFft2,
};

// Autoset, Run/Stop, Single and the trigger mode (the Scope menu, the plot's
// buttons, keys), 6200-6249.
enum ScopeId {
    ID_Autoset = 6200,
    ID_UndoAutoset,
    ID_Single,
    ID_RunStop,
    ID_TriggerAuto,  // the menu's radio items
    ID_TriggerNormal,
    ID_AverageFirst = 6210,  // one radio item per count: Off, 2, 4, ... 128
    ID_AverageLast = 6217,
    ID_PersistenceFirst = 6220,  // Off, Short, Long, Infinite
    ID_PersistenceLast = 6223,
    ID_ClearPersistence = 6224,
};

// The generator rows' typed amplitudes (6340-6359 is this window's block for
// the fitting of screens and hands).
enum GeneratorRowId {
    ID_SigGen1AmplText = 6340,
    ID_SigGen2AmplText,
};

// The remote control (File menu) and its dialog (6320-6339).
enum RemoteMenuId {
    ID_RemoteControl = 6320,
    ID_RemoteEnabled,
    ID_RemotePort,
    ID_RemoteStatus,
};

// The time plot's zoom, in the View menu (6400-6419).
enum ZoomId {
    ID_ZoomIn = 6400,
    ID_ZoomOut,
    ID_ZoomReset,
};

// The window's language and the plot's colours (6380-6399).
enum LanguageColourId {
    ID_Language = 6380,
    ID_ViewSafeColours,
    ID_ViewLightPlot,
};

}  // namespace Varnel
