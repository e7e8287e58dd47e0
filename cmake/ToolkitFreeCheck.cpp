// Compiled into every target that must stay free of the toolkit (the core, its
// tests, the fuzz targets). The wx include folder and the toolkit's port macros
// reach a target only through varnel_wx; finding either here means the layering
// has broken and a wx include could creep into the core unnoticed.
#if defined(__has_include)
#if __has_include(<wx/defs.h>) || __has_include(<wx/setup.h>)
#error "a toolkit-free target is compiled with the wxWidgets include path"
#endif
#endif
#if defined(__WXGTK__) || defined(__WXMSW__) || defined(__WXOSX__) || defined(WXUSINGDLL)
#error "a toolkit-free target is compiled with the wxWidgets definitions"
#endif
