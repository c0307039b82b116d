# The browser build: this project's own targets configured with emscripten's toolchain file.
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

# Static libraries of the SDL family name their targets "...-static"; the layers link the plain names.
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
foreach(pair "SDL2::SDL2;SDL2::SDL2-static" "SDL2_image::SDL2_image;SDL2_image::SDL2_image-static"
             "SDL2_ttf::SDL2_ttf;SDL2_ttf::SDL2_ttf-static" "SDL2_mixer::SDL2_mixer;SDL2_mixer::SDL2_mixer-static")
  list(GET pair 0 plain)
  list(GET pair 1 static)
  if(NOT TARGET ${plain})
    if(NOT TARGET ${static})
      message(FATAL_ERROR "The browser libraries have neither ${plain} nor ${static}.")
    endif()
    add_library(${plain} INTERFACE IMPORTED)
    target_link_libraries(${plain} INTERFACE ${static})
  endif()
endforeach()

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
