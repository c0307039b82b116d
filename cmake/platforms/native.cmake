# The desktop build (Linux; also the sanitizer and fuzz builds): what the layers take from the
# system here. The browser build's counterpart is cmake/platforms/web.cmake.
#
# The HTTP client runs on libcurl (HttpClient.cpp), Unicode character categories, normalisation
# and the invariant collation on ICU (UnicodeCharacters.cpp, UnicodeText.cpp), and the framework's
# HTTP listener on cpp-httplib.
set(kavro_platform_deps CURL::libcurl PkgConfig::ICU)
set(kavro_platform_leave_out platform/net/HttpClientFetch.cpp platform/core/UnicodeWeb.cpp)
# Reading spreadsheets (libzip) can be left out (-DSORVANE_SPREADSHEETS=OFF): then the reader
# fails with a clear message.
if(SORVANE_SPREADSHEETS)
  list(APPEND kavro_platform_deps PkgConfig::LIBZIP)
  list(APPEND kavro_platform_leave_out platform/io/XlsxWorkbookUnavailable.cpp)
else()
  list(APPEND kavro_platform_leave_out platform/io/XlsxWorkbook.cpp)
endif()
# The mixer is loaded when the sound starts (MixerLibrary.h): only its headers, and dlopen.
set(kavro_sdl_mixer ${CMAKE_DL_LIBS})
set(kavro_framework_deps PkgConfig::HTTPLIB)
set(kavro_framework_leave_out)
# Layers are shared libraries so that every type registration in them runs, also for types that
# only data (scene files, data files) names.
set(sorvane_layer_kind SHARED)

# The mixer's headers on kavro_sdl and the backend without a window, once kavro_platform and
# kavro_sdl exist.
function(sorvane_backend_layers)
  target_include_directories(kavro_sdl PUBLIC $<TARGET_PROPERTY:SDL2_mixer::SDL2_mixer,INTERFACE_INCLUDE_DIRECTORIES>)
  # Fixed-step clock, recorded draw list and audio, scripted input.
  sorvane_layer(kavro_headless DIRS platform/backend/headless DEPS kavro_platform kavro_sdl)
  add_library(Kavro::Headless ALIAS kavro_headless)
endfunction()
