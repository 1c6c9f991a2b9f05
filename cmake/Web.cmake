# The browser build with emscripten: its own SDL 1.2, SDL_image, SDL_mixer and OpenGL stand in for the
# system's, and the game becomes a page (index.html, corvane.js, corvane.wasm, corvane.data).
# Included from the root CMakeLists.txt when the toolchain is emscripten; tools/web.sh drives it.

set(CORVANE_WEB_SITE ${PROJECT_BINARY_DIR}/site CACHE PATH "Folder that receives the page and its files")
# The repository's root: the game's project includes this file, and so does the browser bench's floor
# program (bench/web_floor), which links with the same options.
get_filename_component(CORVANE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CORVANE_WEB ${CORVANE_ROOT}/packaging/web)

# emscripten links its SDL and its OpenGL emulation by itself; the layers link these names as on the
# desktop, so they stand for nothing here.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
add_library(OpenGL::GL INTERFACE IMPORTED)

# clang knows no execution character set but UTF-8, so the sources are compiled from Latin-1 copies:
# their string literals then hold the same Latin-1 bytes that the desktop build's do. clang takes those
# bytes as they are and would warn about each.
add_compile_options(-Wno-invalid-source-encoding)

# Points a target at Latin-1 copies of its sources, made (and remade when a source changes) under the
# build folder; iconv fails on a character Latin-1 has not, as the desktop compiler does.
function(corvane_latin1_sources target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(copies)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        set(copy ${PROJECT_BINARY_DIR}/latin1/${relative})
        get_filename_component(copy_dir ${copy} DIRECTORY)
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${copy_dir}
            COMMAND iconv -f UTF-8 -t ISO-8859-1 -o ${copy} ${path}
            DEPENDS ${path} VERBATIM)
        list(APPEND copies ${copy})
    endforeach()
    # The copies are made by a target of this folder; the library's own folder learns they are generated.
    add_custom_target(${target}_latin1 DEPENDS ${copies})
    set_source_files_properties(${copies} DIRECTORY ${source_dir} PROPERTIES GENERATED TRUE)
    set_target_properties(${target} PROPERTIES SOURCES "${copies}")
    add_dependencies(${target} ${target}_latin1)
    # A copy's own folder holds no headers: the quoted includes are found in the source folders.
    target_include_directories(${target} PRIVATE ${source_dir})
endfunction()

# Links target as the game's page is linked: the same runtime, SDL, OpenGL emulation, asynchronous waits,
# file system and score folder in IndexedDB, the browser glue of the layers and of the page, the assets
# packed beside it (target's name .data), all into CORVANE_WEB_SITE.
function(corvane_web_link target)
    file(GLOB assets CONFIGURE_DEPENDS ${CORVANE_ROOT}/files/*)
    set(glue ${CORVANE_ROOT}/c2d2/platform/web/web_sdl.js ${CORVANE_ROOT}/ca2/web/web_mixer.js
        ${CORVANE_WEB}/corvane_pre.js)
    target_link_options(${target} PRIVATE
        # The game's blocking frame loop stays: each wait unwinds to the browser and resumes after it.
        -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
        # IMG_Load waits for its picture, decoded in a worker (c2d2/platform/web/web_sdl.js).
        -sASYNCIFY_IMPORTS=IMG_Load
        # The fixed-function OpenGL of the backend, emulated on WebGL. The emulation and the backend use no
        # WebGL extension, so none is turned on as the context is made (each costs the page's thread time:
        # all of them together about 25 ms of the start).
        -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0 -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
        -sALLOW_MEMORY_GROWTH=1
        # Returning from main ends the run, so the page learns that the game has ended.
        -sEXIT_RUNTIME=1
        -lidbfs.js
        # Each layer's browser glue; SHELL: keeps the repeated option from being merged into one.
        "SHELL:--js-library ${CORVANE_ROOT}/c2d2/platform/web/web_sdl.js"
        "SHELL:--js-library ${CORVANE_ROOT}/ca2/web/web_mixer.js"
        --pre-js ${CORVANE_WEB}/corvane_pre.js
        # The images are decoded by the browser while the data loads; the score file is the player's.
        --preload-file ${CORVANE_ROOT}/files@/files --use-preload-plugins
        --exclude-file ${CORVANE_ROOT}/files/highscore.bsc*
        -O2)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CORVANE_WEB_SITE}
        LINK_DEPENDS "${glue};${assets}")
endfunction()

# Makes the game target the page: every library compiled from Latin-1 copies, linked as above,
# index.html beside it.
function(corvane_web_page target)
    foreach(library c2d2 ca2 corvane_game ${target})
        corvane_latin1_sources(${library})
    endforeach()
    corvane_web_link(${target})
    configure_file(${CORVANE_WEB}/index.html ${CORVANE_WEB_SITE}/index.html COPYONLY)
    # The archer's first frame, made from files/corvane.png (its magenta made transparent).
    configure_file(${CORVANE_WEB}/favicon.png ${CORVANE_WEB_SITE}/favicon.png COPYONLY)
endfunction()
