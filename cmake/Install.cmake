# Installing Quintrel: the runnable folder as one private folder, a launcher
# on the search path, the menu entry, icons and AppStream metainfo; and a
# Debian package of the same through CPack.
include(GNUInstallDirs)

# The program looks for its components, encoder programs and data beside
# itself, so all of them go into one folder. An installed folder is
# read-only to its users: what the program writes goes to per-user folders.
# libexec: the libraries there are private to the program (found through its
# RUNPATH), so the package runs no ldconfig for them.
set(QUINTREL_INSTALL_PKGDIR "libexec/quintrel" CACHE STRING
    "Folder, relative to the prefix, holding the program and its components")
set(QUINTREL_APP_ID org.quintrel.Quintrel)

install(TARGETS quintrel quintrel-convert fennick-cli trakkon-cli mac aacenc32
    RUNTIME DESTINATION ${QUINTREL_INSTALL_PKGDIR})
install(TARGETS Fennick Trakkon ProfileCreator lameenc oggout
    LIBRARY DESTINATION ${QUINTREL_INSTALL_PKGDIR})
install(FILES ${QUINTREL_BIN_DIR}/vertxt.ver DESTINATION ${QUINTREL_INSTALL_PKGDIR})
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/resources/ASPI DESTINATION ${QUINTREL_INSTALL_PKGDIR})
# The shipped profile folder and the flag pictures' folder, empty for now.
install(DIRECTORY DESTINATION ${QUINTREL_INSTALL_PKGDIR}/WMVFiles)
install(DIRECTORY DESTINATION ${QUINTREL_INSTALL_PKGDIR}/BMPFlag)

# bin/quintrel and bin/quintrel-convert: relative links, so each program
# still finds its folder (through /proc/self/exe) wherever the tree is
# unpacked.
foreach(_program quintrel quintrel-convert)
    file(RELATIVE_PATH _link_target /${CMAKE_INSTALL_BINDIR} /${QUINTREL_INSTALL_PKGDIR}/${_program})
    install(CODE "
        set(_bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${_bindir}\")
        message(STATUS \"Installing: \${_bindir}/${_program} -> ${_link_target}\")
        file(CREATE_LINK \"${_link_target}\" \"\${_bindir}/${_program}\" SYMBOLIC)
    ")
endforeach()

# The menu entry and the software-centre description.
set(_desktop ${CMAKE_CURRENT_SOURCE_DIR}/resources/desktop)
install(FILES ${_desktop}/${QUINTREL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_desktop}/${QUINTREL_APP_ID}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/desktop/${QUINTREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${QUINTREL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons in the hicolor theme: the drawing itself, and pictures of it at the
# usual sizes, made from it at build time.
set(QUINTREL_ICON_SIZES 16 22 24 32 48 64 128 256)
install(FILES ${_desktop}/${QUINTREL_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    set(_pngs)
    foreach(size IN LISTS QUINTREL_ICON_SIZES)
        set(_png ${CMAKE_BINARY_DIR}/desktop/icons/${size}x${size}/${QUINTREL_APP_ID}.png)
        add_custom_command(OUTPUT ${_png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${_png} ${_desktop}/${QUINTREL_APP_ID}.svg
            DEPENDS ${_desktop}/${QUINTREL_APP_ID}.svg
            COMMENT "Drawing the ${size}x${size} program icon" VERBATIM)
        list(APPEND _pngs ${_png})
        install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(desktop_icons ALL DEPENDS ${_pngs})
else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
endif()

# The package's copyright file (machine-readable, with the licences of the
# linked libraries) and its changelog, compressed as Debian wants it
# (gzip -n: no name or time stamp, so the file is reproducible).
set(QUINTREL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quintrel)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/copyright
    DESTINATION ${QUINTREL_DOCDIR})
find_program(GZIP gzip REQUIRED)
set(_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
    COMMAND sh -c "${GZIP} -9n -c \"$1\" > \"$2\"" sh
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/changelog ${_changelog}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/debian/changelog
    COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${_changelog})
install(FILES ${_changelog} DESTINATION ${QUINTREL_DOCDIR})

# Manual pages of the two commands, compressed as the changelog.
foreach(_page quintrel quintrel-convert)
    set(_man ${CMAKE_BINARY_DIR}/debian/${_page}.1.gz)
    add_custom_command(OUTPUT ${_man}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
        COMMAND sh -c "${GZIP} -9n -c \"$1\" > \"$2\"" sh
            ${CMAKE_CURRENT_SOURCE_DIR}/resources/man/${_page}.1 ${_man}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/man/${_page}.1
        COMMENT "Compressing the manual page ${_page}.1" VERBATIM)
    list(APPEND _manpages ${_man})
    install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(manpages ALL DEPENDS ${_manpages})

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quintrel)
set(CPACK_PACKAGE_VENDOR "The Quintrel developers")
set(CPACK_PACKAGE_CONTACT "The Quintrel developers <support@quintrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio and video converter and audio CD ripper")
set(CPACK_PACKAGE_DESCRIPTION
    "Quintrel converts batches of audio and video files between formats, cuts\nclips, lays a logo over video and rips audio CDs to MP3 or Ogg Vorbis with\ntags. A task list collects the files; one settings dialog chooses the output\nformat and its parameters for all of them.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.quintrel.org")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The MP3 and Ogg encoder programs the audio page runs; the libraries
# come from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lame, vorbis-tools")

include(CPack)
