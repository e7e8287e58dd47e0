# The user's guide: docs/guide.md rendered to HTML at build time (Python-Markdown,
# a Debian package the build role installs), with its pictures, into
# share/doc/varnel/ of the build tree, where Help > User Guide finds it beside
# the program, and installed to the same place under the prefix (the Debian
# package, cmake --install and the Windows installer and zip).
find_program(VARNEL_MARKDOWN markdown_py)
if(NOT VARNEL_MARKDOWN)
  message(FATAL_ERROR "markdown_py not found: scripts/install-deps build installs python3-markdown")
endif()

set(guide_out ${CMAKE_BINARY_DIR}/share/doc/varnel)
file(GLOB VARNEL_GUIDE_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide/*.png)
set(guide_copies)
foreach(picture IN LISTS VARNEL_GUIDE_PICTURES)
  get_filename_component(name ${picture} NAME)
  add_custom_command(
    OUTPUT ${guide_out}/guide/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${picture} ${guide_out}/guide/${name}
    DEPENDS ${picture})
  list(APPEND guide_copies ${guide_out}/guide/${name})
endforeach()
add_custom_command(
  OUTPUT ${guide_out}/guide.html
  COMMAND ${CMAKE_COMMAND} -DMARKDOWN=${VARNEL_MARKDOWN} -DIN=${CMAKE_SOURCE_DIR}/docs/guide.md
          -DOUT=${guide_out}/guide.html -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/cmake/RenderGuide.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_SOURCE_DIR}/cmake/RenderGuide.cmake
  COMMENT "Rendering the user's guide")
add_custom_target(varnel_guide ALL DEPENDS ${guide_out}/guide.html ${guide_copies})

install(FILES ${guide_out}/guide.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnel)
install(FILES ${VARNEL_GUIDE_PICTURES} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnel/guide)
