# The Windows installer (NSIS: program files, a Start-menu entry, an
# uninstaller) and a portable zip of the same files; scripts/package-windows
# runs it. What goes in is what cmake/Install.cmake and cmake/Guide.cmake
# install: bin/varnel.exe and the user's guide under share/doc/varnel/, where
# Help > User Guide finds it from bin/.

set(CPACK_PACKAGE_NAME Varnel)
set(CPACK_PACKAGE_VENDOR Dellmark)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Varnel, the companion of the educational oscilloscope kit")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Varnel)
set(CPACK_PACKAGE_FILE_NAME Varnel-${PROJECT_VERSION}-win64)
# Start-menu entry "Varnel" for varnel.exe.
set(CPACK_PACKAGE_EXECUTABLES varnel Varnel)
set(CPACK_GENERATOR NSIS ZIP)

# A 64-bit installer for the 64-bit program: it installs into the real
# Program Files and runs where only 64-bit Windows programs can (Wine
# without its 32-bit half).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# There is no licence to agree to.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
set(CPACK_NSIS_PACKAGE_NAME Varnel)
set(CPACK_NSIS_DISPLAY_NAME Varnel)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
set(CPACK_NSIS_INSTALLED_ICON_NAME ${CMAKE_INSTALL_BINDIR}/varnel.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The guide in the Start menu too, beside the program (F1 in the program).
set(CPACK_NSIS_MENU_LINKS "share/doc/varnel/guide.html" "Varnel User Guide")
set(CPACK_NSIS_MUI_FINISHPAGE_RUN varnel.exe)
# The installer wears the program's icon once resources/varnel.ico exists.
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/varnel.ico)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/varnel.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/varnel.ico)
endif()

include(CPack)
