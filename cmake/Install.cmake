# Install rules: the game, its assets, a launcher on the PATH, the desktop entry, metainfo, icons, manual
# page and documents; on Windows the executable's icon and version resources; the uninstall target.
# Included from the root CMakeLists.txt.
include(GNUInstallDirs)

# First of all install rules: note the folders this install is about to create, which the uninstall
# target removes again once they are empty (install_manifest.txt lists only files).
set(CORVANE_INSTALL_FOLDERS ${PROJECT_BINARY_DIR}/install_folders.txt)
install(CODE "execute_process(COMMAND \"\${CMAKE_COMMAND}\" -DSTEP=record \"-DPREFIX=\${CMAKE_INSTALL_PREFIX}\"
    \"-DSCRIPT=\${CMAKE_CURRENT_LIST_FILE}\" \"-DRECORD=${CORVANE_INSTALL_FOLDERS}\"
    -P \"${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake\" RESULT_VARIABLE corvane_recorded)
if(NOT corvane_recorded EQUAL 0)
    message(FATAL_ERROR \"Cannot note the folders of this install in ${CORVANE_INSTALL_FOLDERS}\")
endif()")
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DSTEP=remove -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
        -DRECORD=${CORVANE_INSTALL_FOLDERS} -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
    COMMENT "Removing the files of the last install and the folders it created, where empty"
    VERBATIM)

set(CORVANE_APP_ID org.corvane.Corvane)
set(CORVANE_HOMEPAGE "https://corvane.org" CACHE STRING "Corvane's web site, named in the AppStream metainfo")
set(CORVANE_BUGTRACKER "https://corvane.org/bugs" CACHE STRING "Where players report bugs, named in the metainfo")
set(CORVANE_DEVELOPER "The Corvane developers" CACHE STRING "The developer's name, shown by software centres")
set(CORVANE_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

# The version for the Windows resources; made on every platform so that the tests can compile them.
configure_file(${CORVANE_PACKAGING}/windows/corvane_version.h.in
    ${PROJECT_BINARY_DIR}/packaging/windows/corvane_version.h @ONLY)
configure_file(${CORVANE_PACKAGING}/windows/corvane.manifest
    ${PROJECT_BINARY_DIR}/packaging/windows/corvane.manifest @ONLY)
if(WIN32)
    # The icon group CORVANEICON and the version block, built into corvane.exe.
    target_sources(corvane PRIVATE ${CORVANE_PACKAGING}/windows/corvane.rc)
    target_include_directories(corvane PRIVATE ${PROJECT_BINARY_DIR}/packaging/windows)
    # A Windows install is one folder to run the game in: corvane.exe beside files/.
    install(TARGETS corvane RUNTIME DESTINATION .)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/files/ DESTINATION files PATTERN highscore.bsc EXCLUDE)
    return()
endif()

# Where the launcher, the game and the read-only assets folder (holding files/) go, relative to the
# prefix. The assets sit under share/games/ so that no prefix, ~/.local included, puts them in the
# player's own folder $XDG_DATA_HOME/corvane. The game proper is not on the PATH: the launcher starts it
# from the player's folder.
set(CORVANE_INSTALL_BINDIR bin CACHE STRING "Folder of the launcher corvane, relative to the prefix")
set(CORVANE_INSTALL_LIBEXECDIR libexec/corvane CACHE STRING "Folder of the game binary, relative to the prefix")
set(CORVANE_INSTALL_DATADIR share/games/corvane CACHE STRING
    "Folder of the read-only assets (it holds files/), relative to the prefix")
set(CORVANE_ASSETS_DIR ${CORVANE_INSTALL_DATADIR}/files)

# The launcher finds the game and the assets relative to its own folder, so that a staged (DESTDIR)
# or moved tree works; a folder set as an absolute path is named as it is.
function(corvane_path_from_bindir out target)
    if(IS_ABSOLUTE "${target}")
        set(${out} "${target}" PARENT_SCOPE)
    elseif(IS_ABSOLUTE "${CORVANE_INSTALL_BINDIR}")
        set(${out} "${CMAKE_INSTALL_PREFIX}/${target}" PARENT_SCOPE)
    else()
        file(RELATIVE_PATH relative /prefix/${CORVANE_INSTALL_BINDIR} /prefix/${target})
        set(${out} "${relative}" PARENT_SCOPE)
    endif()
endfunction()
corvane_path_from_bindir(CORVANE_LAUNCHER_BINARY ${CORVANE_INSTALL_LIBEXECDIR}/corvane)
corvane_path_from_bindir(CORVANE_LAUNCHER_ASSETS ${CORVANE_ASSETS_DIR})
# Where the assets lay before, which the links in players' folders made then still name.
corvane_path_from_bindir(CORVANE_LAUNCHER_EARLIER_ASSETS ${CMAKE_INSTALL_DATADIR}/corvane/files)
configure_file(${CORVANE_PACKAGING}/corvane.sh.in ${PROJECT_BINARY_DIR}/packaging/corvane @ONLY)
configure_file(${CORVANE_PACKAGING}/${CORVANE_APP_ID}.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/packaging/${CORVANE_APP_ID}.metainfo.xml @ONLY)

install(TARGETS corvane RUNTIME DESTINATION ${CORVANE_INSTALL_LIBEXECDIR})
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/corvane DESTINATION ${CORVANE_INSTALL_BINDIR})
# A high-score file left in the checkout by playing there is the developer's, not the players'.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/files/ DESTINATION ${CORVANE_ASSETS_DIR} PATTERN highscore.bsc EXCLUDE)
install(FILES ${CORVANE_PACKAGING}/${CORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${CORVANE_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CORVANE_PACKAGING}/icons/${size}x${size}/${CORVANE_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page names the installed folders under the prefix of the install itself (cmake --install
# --prefix may name another than the configured one): the configured page keeps a placeholder for it,
# which each install fills in before it copies the page. The page in the build folder names the
# configured prefix until then.
function(corvane_installed_path out path)
    if(IS_ABSOLUTE "${path}")
        set(${out} "${path}" PARENT_SCOPE)
    else()
        set(${out} "@CORVANE_PREFIX@/${path}" PARENT_SCOPE)
    endif()
endfunction()
set(CORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvane)
set(CORVANE_RELEASE_DATE 2026-12-18)
corvane_installed_path(CORVANE_MAN_ASSETS ${CORVANE_ASSETS_DIR})
corvane_installed_path(CORVANE_MAN_GAME ${CORVANE_INSTALL_LIBEXECDIR}/corvane)
corvane_installed_path(CORVANE_MAN_DOCS ${CORVANE_DOC_DIR})
set(CORVANE_MAN_TEMPLATE ${PROJECT_BINARY_DIR}/packaging/corvane.6.prefixed)
set(CORVANE_MAN_PAGE ${PROJECT_BINARY_DIR}/packaging/corvane.6)
set(CORVANE_MAN_INSTALLED ${PROJECT_BINARY_DIR}/packaging/installed/corvane.6)
configure_file(${CORVANE_PACKAGING}/corvane.6.in ${CORVANE_MAN_TEMPLATE} @ONLY)
file(READ ${CORVANE_MAN_TEMPLATE} corvane_page)
string(REPLACE "@CORVANE_PREFIX@" "${CMAKE_INSTALL_PREFIX}" corvane_page "${corvane_page}")
file(WRITE ${CORVANE_MAN_PAGE} "${corvane_page}")
install(CODE "file(READ \"${CORVANE_MAN_TEMPLATE}\" corvane_page)
string(REPLACE \"@CORVANE_PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" corvane_page \"\${corvane_page}\")
file(WRITE \"${CORVANE_MAN_INSTALLED}\" \"\${corvane_page}\")")
install(FILES ${CORVANE_MAN_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/files/LICENSES
    DESTINATION ${CORVANE_DOC_DIR})
# The pages and screenshots the README links, beside it in the folders they have in the checkout, so that
# its links (and the pages' links back to it) resolve in the installed documents. Each folder is a
# destination of its own, which the uninstall target's folder record then knows.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CORVANE_DOC_DIR}/docs
    FILES_MATCHING PATTERN "*.md" PATTERN screenshots EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots/ DESTINATION ${CORVANE_DOC_DIR}/docs/screenshots
    FILES_MATCHING PATTERN "*.png")
