# What an installed copy carries beside the program (desktop entry, AppStream metadata, icon,
# manual page, copyright and changelog) and the Debian package made of it by CPack.

install(FILES packaging/kr420-view.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/io.kr420.View.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/kr420-view.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

if(NOT UNIX OR APPLE)
  return()
endif()

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "service and viewing tool for the KR420 thermal mass flow meter")

# The installed program resolves its library calls at start and keeps them read-only.
target_link_options(kr420-view PRIVATE LINKER:-z,relro LINKER:-z,now)

# The manual page is made from the program's own --help, so it lists every option there is.
# A sanitizer or fuzzer build is never installed and would only slow it down.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kr420-view)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
find_program(GZIP gzip REQUIRED)
if(NOT KR420_SANITIZE AND NOT KR420_FUZZ)
  find_program(HELP2MAN help2man REQUIRED)
  set(manpage ${packaging_out}/kr420-view.1)
  add_custom_command(
    OUTPUT ${manpage}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}
    COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            "--name=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
            --include=${PROJECT_SOURCE_DIR}/packaging/kr420-view.h2m --output=${manpage}
            $<TARGET_FILE:kr420-view>
    COMMAND ${GZIP} -9nf ${manpage}
    DEPENDS kr420-view ${PROJECT_SOURCE_DIR}/packaging/kr420-view.h2m
    COMMENT "Making the manual page from --help"
    VERBATIM)
  add_custom_target(manpage ALL DEPENDS ${manpage}.gz)
  install(FILES ${manpage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Debian wants the changelog compressed without a time stamp.
add_custom_command(
  OUTPUT ${packaging_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${packaging_out}/changelog
  COMMAND ${GZIP} -9nf ${packaging_out}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz packaging/copyright DESTINATION ${doc_dir})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME kr420-view)

set(KR420_PACKAGE_MAINTAINER "KR420 View maintainers <kr420-view@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kr420-view)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KR420 View developers")
set(CPACK_PACKAGE_CONTACT ${KR420_PACKAGE_MAINTAINER})
# Debian shows the long description as it is written here: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "KR420 View is the service tool for the KR420 thermal mass flow meter.
A technician connects the meter through its USB serial port to watch the live
readings with trend charts and alarms, change the meter's configuration, log
readings to a workbook, run the meter's calibration check (the Z-Test) and
print its certificate, drive its output simulation, and set its field-bus and
display options.

On the command line it reads, saves and compares the meter's configuration
without a window, and a built-in software meter (--demo) lets it be tried
without a meter.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from the program itself: the Qt, libxlsxwriter, libzip and pugixml
# packages it links and nothing else.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# LibreOffice's spreadsheet part turns the Z-Test certificate into a PDF; nothing else needs it,
# and the program says so when it is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc-nogui | libreoffice-calc")
include(CPack)
