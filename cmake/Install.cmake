# cmake --install: the programs, and on freedesktop systems what puts Varnel
# in the desktop's menu: the desktop entry, hicolor icons, AppStream metainfo,
# manual pages and the copyright and changelog a Debian package carries. One
# application id names the desktop entry, the icon and the metainfo file.
include(GNUInstallDirs)

set(VARNEL_APP_ID com.dellmark.Varnel)
# Goes with the version in project(): the date of that release.
set(VARNEL_RELEASE_DATE 2026-12-16)

install(TARGETS varnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET varnel-sim)
  install(TARGETS varnel-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET varnel-cli)
  install(TARGETS varnel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(UNIX AND NOT APPLE)
  set(linux_in ${CMAKE_SOURCE_DIR}/resources/linux)
  set(linux_out ${CMAKE_BINARY_DIR}/generated/linux)

  install(FILES ${linux_in}/${VARNEL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size IN LISTS VARNEL_ICON_SIZES)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/varnel-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${VARNEL_APP_ID}.png)
  endforeach()

  configure_file(${linux_in}/${VARNEL_APP_ID}.metainfo.xml.in
    ${linux_out}/${VARNEL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${linux_out}/${VARNEL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # Manual pages and the changelog are installed compressed, as Debian's policy
  # asks; -n leaves the time stamp out so rebuilds give the same bytes.
  # The changelog's trailer wants the date as "Wed, 16 Dec 2026 00:00:00 +0000".
  execute_process(COMMAND date -u -R -d "${VARNEL_RELEASE_DATE}"
    OUTPUT_VARIABLE VARNEL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_program(VARNEL_GZIP gzip REQUIRED)
  set(compressed)
  foreach(page varnel.1 varnel-sim.1 varnel-cli.1 changelog)
    configure_file(${linux_in}/${page}.in ${linux_out}/${page} @ONLY)
    add_custom_command(
      OUTPUT ${linux_out}/${page}.gz
      COMMAND ${VARNEL_GZIP} -9 -n -k -f ${linux_out}/${page}
      DEPENDS ${linux_out}/${page}
      COMMENT "Compressing ${page}")
    list(APPEND compressed ${linux_out}/${page}.gz)
  endforeach()
  add_custom_target(varnel_docs ALL DEPENDS ${compressed})
  install(FILES ${linux_out}/varnel.1.gz ${linux_out}/varnel-sim.1.gz ${linux_out}/varnel-cli.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Under the package's name, which GNUInstallDirs' DOCDIR (the project's) is not.
  install(FILES ${linux_out}/changelog.gz ${linux_in}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnel)
endif()
