# The Debian package, built by scripts/package (cpack -G DEB in a release
# build configured with CMAKE_INSTALL_PREFIX=/usr). dpkg-shlibdeps works out the
# library dependencies from the binaries; none are written here.
if(NOT (UNIX AND NOT APPLE))
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Dellmark)
set(CPACK_PACKAGE_CONTACT "Dellmark <varnel@dellmark.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion app of the Varnel educational oscilloscope kit")
# Lines of at most 80 characters, as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Varnel finds the Varnel oscilloscope kit by Dellmark on a serial port, keeps"
  "the board in step with the front-panel controls on the screen and draws its"
  "two channels as traces, as an X-Y figure or as magnitude spectra, with a log"
  "of the commands sent and the frames received. Settings are kept between runs"
  "and can be saved as presets."
  ""
  "The simulated board varnel-sim lets a teacher demonstrate Varnel without the"
  "kit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.dellmark.example/varnel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# wxWidgets' own catalogs, for the texts of the dialogs it draws (file
# choosers, message boxes' buttons) in the window's language; without them
# those stay English and the rest of the window is translated all the same.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS wx3.2-i18n)

include(CPack)
