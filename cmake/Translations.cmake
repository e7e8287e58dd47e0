# The window's catalogs: po/<language>.po compiled with msgfmt into
# share/locale/<language>/LC_MESSAGES/varnel.mo of the build tree, where the
# program finds them beside itself, and installed to the same place under the
# prefix (the Debian package, cmake --install, the Windows installer and zip).
# The test language is made from po/varnel.pot at build time, so it always
# holds every text. On Windows wxWidgets' own catalogs (wxstd, the texts of
# the dialogs it draws) come from its source tree (VARNEL_WXSTD_PO_DIR, set by
# scripts/build-windows) and go beside ours; on Linux the system has them
# (Debian's wx3.2-i18n).
find_program(VARNEL_MSGFMT msgfmt)
if(NOT VARNEL_MSGFMT)
  message(FATAL_ERROR "msgfmt not found: scripts/install-deps build installs gettext")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(locale_out ${CMAKE_BINARY_DIR}/share/locale)
file(GLOB VARNEL_CATALOGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(pseudo_po ${CMAKE_BINARY_DIR}/generated/po/en_XA.po)
add_custom_command(
  OUTPUT ${pseudo_po}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/po
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-pseudo-po
          ${CMAKE_SOURCE_DIR}/po/varnel.pot ${pseudo_po}
  DEPENDS ${CMAKE_SOURCE_DIR}/po/varnel.pot ${CMAKE_SOURCE_DIR}/scripts/make-pseudo-po
          ${CMAKE_SOURCE_DIR}/scripts/po_tools.py
  COMMENT "Making the test language's catalog")

set(VARNEL_LANGUAGES)
set(mo_files)
function(varnel_compile_catalog po language domain)
  set(mo ${locale_out}/${language}/LC_MESSAGES/${domain}.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${locale_out}/${language}/LC_MESSAGES
    COMMAND ${VARNEL_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${language} catalog ${domain}")
  set(mo_files ${mo_files} ${mo} PARENT_SCOPE)
endfunction()

foreach(po IN LISTS VARNEL_CATALOGS)
  get_filename_component(language ${po} NAME_WE)
  list(APPEND VARNEL_LANGUAGES ${language})
  varnel_compile_catalog(${po} ${language} varnel)
endforeach()
varnel_compile_catalog(${pseudo_po} en_XA varnel)

set(VARNEL_WXSTD_PO_DIR "" CACHE PATH "wxWidgets' locale/*.po, compiled beside our catalogs (Windows)")
if(VARNEL_WXSTD_PO_DIR)
  foreach(language IN LISTS VARNEL_LANGUAGES)
    if(EXISTS ${VARNEL_WXSTD_PO_DIR}/${language}.po)
      varnel_compile_catalog(${VARNEL_WXSTD_PO_DIR}/${language}.po ${language} wxstd)
    else()
      message(WARNING "no wxstd catalog for ${language} in ${VARNEL_WXSTD_PO_DIR}")
    endif()
  endforeach()
endif()
add_custom_target(varnel_catalogs ALL DEPENDS ${mo_files})

# The test language is for the tests: it is not installed.
foreach(language IN LISTS VARNEL_LANGUAGES)
  install(DIRECTORY ${locale_out}/${language} DESTINATION ${CMAKE_INSTALL_DATADIR}/locale)
endforeach()
