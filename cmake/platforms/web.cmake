# The browser build: this project's own targets configured with emscripten's toolchain file
# (included by the top CMakeLists.txt when EMSCRIPTEN is set).
#
#   emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
#     -DSORVANE_WEB_DEPS_PREFIX=$(scripts/web-deps.sh) -DSORVANE_QUIZ_IMPORT=build/tools/sorvane-quiz-import
#
# scripts/web.sh does all of it. What the browser has no use for stays out: the tests, the
# benchmarks, the build tools and the reference server (native programs), the spreadsheet reader
# (libzip) and libcurl (the HTTP client runs on the browser's fetch there).
set(SORVANE_WEB ON)
set(SORVANE_SPREADSHEETS OFF CACHE BOOL "Read XLSX spreadsheets (libzip)" FORCE)
set(SORVANE_BUILD_TESTS OFF CACHE BOOL "Build the unit and scenario tests" FORCE)
set(SORVANE_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)

set(SORVANE_WEB_DEPS_PREFIX "" CACHE PATH "Install prefix of the libraries that scripts/web-deps.sh built")
if(NOT EXISTS "${SORVANE_WEB_DEPS_PREFIX}/.complete")
  message(FATAL_ERROR "The browser build needs its libraries: -DSORVANE_WEB_DEPS_PREFIX=$(scripts/web-deps.sh)")
endif()
list(APPEND CMAKE_PREFIX_PATH "${SORVANE_WEB_DEPS_PREFIX}")
list(APPEND CMAKE_FIND_ROOT_PATH "${SORVANE_WEB_DEPS_PREFIX}")
# Emscripten's sysroot has package files of its own that switch on its downloaded ports
# (-sUSE_SDL=2): these libraries are found in the prefix and nowhere else.
foreach(package SDL2 SDL2_image SDL2_ttf SDL2_mixer freetype pugixml utf8cpp)
  set(${package}_DIR "${SORVANE_WEB_DEPS_PREFIX}/lib/cmake/${package}" CACHE PATH "" FORCE)
endforeach()
set(nlohmann_json_DIR "${SORVANE_WEB_DEPS_PREFIX}/share/cmake/nlohmann_json" CACHE PATH "" FORCE)

set(SORVANE_QUIZ_IMPORT "" CACHE FILEPATH "The native sorvane-quiz-import that makes the quiz data file")

# This emscripten's libc++ has the coroutine library only as <experimental/coroutine>; the
# header of that name in this folder brings it into std.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/platform/backend/web/include")
# Every first visit downloads the program: it is built for size. -Oz (compile and link) makes the
# wasm about 6 % smaller on the network than -O3 (978 against 1035 KB as brotli, 0.3 s at
# 1.6 Mbit/s); a match frame's main-thread time goes from about 0.5 to 0.9 ms (median,
# tests/web/measure.mjs), far inside its 16.7 ms. -Os is as slow and 1 % larger.
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELEASE "-Oz -DNDEBUG")
endforeach()
# The code reports failures with exceptions; the browser build catches them like the others.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# No threads in the page (they would need cross-origin isolation): the work that native builds
# hand to worker threads runs on the main thread there and still completes on a later frame.
add_compile_definitions(KAVRO_NO_THREADS=1)

# Links `target` with every object of the static `layers`, so that their type registrations
# (static initialisers that nothing else refers to) run, as they do in the shared libraries of
# the native build.
function(sorvane_web_link_layers target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  set(files)
  foreach(layer ${ARGN})
    list(APPEND files "$<TARGET_FILE:${layer}>")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
endfunction()

# What the layers take here. The HTTP client runs on the browser's fetch (HttpClientFetch.cpp and
# its JavaScript side), the Unicode rules on tables of their own (UnicodeWeb.cpp), the spreadsheet
# reader fails with a clear message, and a page cannot listen on a port: no KWebListener.
set(kavro_platform_deps)
set(kavro_platform_leave_out platform/io/XlsxWorkbook.cpp platform/io/ZipLibrary.cpp platform/net/HttpClient.cpp
    platform/net/CurlLibrary.cpp platform/core/UnicodeCharacters.cpp platform/core/UnicodeText.cpp
    platform/core/IcuLibrary.cpp platform/core/LibraryLoader.cpp)
# No loading by name in the browser: the mixer and SDL_image are linked in.
set(kavro_sdl_mixer SDL2_mixer::SDL2_mixer)
set(kavro_sdl_image SDL2_image::SDL2_image)
set(kavro_framework_deps)
set(kavro_framework_leave_out framework/network/KWebListener.cpp)
# No shared libraries in the browser: the layers are static, and the program takes in every
# object of them (sorvane_web_link_layers).
set(sorvane_layer_kind STATIC)

# The browser's own layer and JavaScript, once kavro_platform and kavro_sdl exist.
function(sorvane_backend_layers)
  # The browser's side of the fetch-based HTTP client and of the Unicode rules.
  foreach(library platform/net/HttpClientFetch.js platform/core/UnicodeWeb.js)
    target_link_options(kavro_platform INTERFACE "SHELL:--js-library ${CMAKE_SOURCE_DIR}/${library}")
    set_property(TARGET kavro_platform APPEND PROPERTY INTERFACE_LINK_DEPENDS ${CMAKE_SOURCE_DIR}/${library})
  endforeach()
  # The canvas, the page's input method and fetch around the SDL services.
  sorvane_layer(kavro_web DIRS platform/backend/web DEPS kavro_sdl)
  add_library(Kavro::Web ALIAS kavro_web)
  # The persistent folder on the browser's IndexedDB: its JavaScript side and emscripten's IDBFS.
  set(web_folder_js ${CMAKE_SOURCE_DIR}/platform/backend/web/WebPersistentFolder.js)
  target_link_options(kavro_web INTERFACE "SHELL:--js-library ${web_folder_js}" -lidbfs.js)
  set_property(TARGET kavro_web APPEND PROPERTY INTERFACE_LINK_DEPENDS ${web_folder_js})
endfunction()

# A page cannot listen on a port: no connection server and no embedded listener.
function(sorvane_server_layers)
endfunction()
