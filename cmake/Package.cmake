# What a distribution needs beside the program: the AppStream description, the manual page,
# the copyright file and the changelog; and the Debian package made of the installed files
# (CPack, `bash scripts/package.sh`).

# The AppStream description, the manual page and the changelog name the project's version
# (project() in CMakeLists.txt): they are made from their .in files here.
configure_file(resources/jp.nejikikaku.NejiKikaku.metainfo.xml.in
  "${CMAKE_CURRENT_BINARY_DIR}/jp.nejikikaku.NejiKikaku.metainfo.xml" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/jp.nejikikaku.NejiKikaku.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The manual page and the changelog are installed compressed, without a name or time stamp
# in the gzip header, so that the same sources give the same package.
find_program(NEJI_GZIP gzip REQUIRED)
configure_file(resources/NejiKikaku.1.in "${CMAKE_CURRENT_BINARY_DIR}/NejiKikaku.1" @ONLY)
configure_file(resources/debian/changelog.in "${CMAKE_CURRENT_BINARY_DIR}/changelog" @ONLY)
set(neji_docs "")
foreach(doc IN ITEMS "${CMAKE_CURRENT_BINARY_DIR}/NejiKikaku.1" "${CMAKE_CURRENT_BINARY_DIR}/changelog")
  cmake_path(GET doc FILENAME name)
  add_custom_command(OUTPUT "${name}.gz"
    COMMAND sh -c "\"${NEJI_GZIP}\" -9n -c \"${doc}\" > \"${name}.gz\""
    DEPENDS "${doc}" VERBATIM)
  list(APPEND neji_docs "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
endforeach()
add_custom_target(neji_docs ALL DEPENDS ${neji_docs})
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/NejiKikaku.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES resources/debian/copyright "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/neji-kikaku")

# A stripped program (the package's) also loses the compiler's notes, which it needs no more
# than its symbols.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/NejiKikaku\" COMMAND_ERROR_IS_FATAL ANY)
endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME neji-kikaku)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <package>_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ネジ規格 contributors <neji-kikaku@nejikikaku.jp>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis, then the long description (CPack indents its lines).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "dimensions of metric bolts and hexagon nuts by thread size
A desktop reference for mechanical designers, in Japanese: pick a bolt (a cap
screw with a cylindrical head) or a hexagon nut and a metric coarse thread
size from M3 to M64, and read the nominal diameter M and the dimensions D and
H in millimetres beside a dimensioned drawing of the part.")
# The libraries the program links, as dpkg-shlibdeps finds them (the X11 platform plugin
# comes with libqt6gui6), and the Qt ABI it was built against: it uses a private part of
# Qt's GUI library (the screens' own scale factors), which only the same Qt release keeps
# (Debian's libqt6core6 provides qt6-base-abi for that). Recommended: a font for the Japanese
# text, and Qt's Wayland platform plugin, without which the program on a Wayland desktop goes
# through Xwayland.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-base-abi (= ${Qt6_VERSION})")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
