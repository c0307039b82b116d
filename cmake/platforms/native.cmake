# The desktop build (Linux; also the sanitizer and fuzz builds): what the layers take from the
# system here. The browser build's counterpart is cmake/platforms/web.cmake.
#
# The HTTP client runs on libcurl (HttpClient.cpp), Unicode character categories, normalisation
# and the invariant collation on ICU (UnicodeCharacters.cpp, UnicodeText.cpp). Both are loaded by
# name when first needed (platform/net/CurlLibrary.h, platform/core/IcuLibrary.h), as are libzip
# (platform/io/ZipLibrary.h) and SDL_image (ImageLibrary.h), so that a start loads none of them
# before its first frame: the layers take only their headers, and dlopen.
set(kavro_platform_deps ${CMAKE_DL_LIBS})
set(kavro_platform_leave_out platform/net/HttpClientFetch.cpp platform/core/UnicodeWeb.cpp)
# Reading spreadsheets (libzip) can be left out (-DSORVANE_SPREADSHEETS=OFF): then the reader
# fails with a clear message.
if(SORVANE_SPREADSHEETS)
  list(APPEND kavro_platform_leave_out platform/io/XlsxWorkbookUnavailable.cpp)
else()
  list(APPEND kavro_platform_leave_out platform/io/XlsxWorkbook.cpp platform/io/ZipLibrary.cpp)
endif()
# The mixer is loaded when the sound starts (MixerLibrary.h): only its headers, and dlopen.
set(kavro_sdl_mixer ${CMAKE_DL_LIBS})
set(kavro_sdl_image)
set(kavro_framework_deps)
# The embedded HTTP listener is a library of its own (sorvane_server_layers).
set(kavro_framework_leave_out framework/network/KWebListener.cpp)
# Layers are shared libraries so that every type registration in them runs, also for types that
# only data (scene files, data files) names.
set(sorvane_layer_kind SHARED)

# The mixer's headers on kavro_sdl and the backend without a window, once kavro_platform and
# kavro_sdl exist.
function(sorvane_backend_layers)
  # The headers of the libraries the layers load by name.
  target_include_directories(kavro_platform PRIVATE $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>
                             $<TARGET_PROPERTY:PkgConfig::ICU,INTERFACE_INCLUDE_DIRECTORIES>)
  if(SORVANE_SPREADSHEETS)
    target_include_directories(kavro_platform PRIVATE $<TARGET_PROPERTY:PkgConfig::LIBZIP,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
  target_include_directories(kavro_sdl PUBLIC $<TARGET_PROPERTY:SDL2_mixer::SDL2_mixer,INTERFACE_INCLUDE_DIRECTORIES>
                             $<TARGET_PROPERTY:SDL2_image::SDL2_image,INTERFACE_INCLUDE_DIRECTORIES>)
  # Fixed-step clock, recorded draw list and audio, scripted input. Tests and headless tools read
  # and write PNG files with SDL_image themselves.
  sorvane_layer(kavro_headless DIRS platform/backend/headless DEPS kavro_platform kavro_sdl SDL2_image::SDL2_image)
  add_library(Kavro::Headless ALIAS kavro_headless)
endfunction()

# The HTTP connection server (platform/net/server): accepting, framing and answering requests
# under deadlines and caps, for the embedded listener and the reference game server; a library of
# its own on the C++ library and threads alone, so that what does not serve HTTP does not load it.
# The framework's listener (KWebListener) runs on it, also in a library of its own: only what
# listens links it, so the game does not load a server at start.
function(sorvane_server_layers)
  sorvane_layer(kavro_http_server DIRS platform/net/server DEPS Threads::Threads)
  add_library(Kavro::HttpServer ALIAS kavro_http_server)
  add_library(kavro_weblistener SHARED ${CMAKE_SOURCE_DIR}/framework/network/KWebListener.cpp)
  target_link_libraries(kavro_weblistener PUBLIC kavro_framework kavro_http_server)
  sorvane_warnings(kavro_weblistener)
  add_library(Kavro::WebListener ALIAS kavro_weblistener)
endfunction()
