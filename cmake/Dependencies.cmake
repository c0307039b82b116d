# Every package the build uses, found once, here, under the one name each CMake file links. Found
# in the top directory, the imported targets are seen by every folder below it. What a
# configuration has no use for is not looked for: the browser build (cmake/platforms/web.cmake)
# has only its own prefix of libraries, the fuzz build only the platform and framework layers.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)

# SDL and its image, font and mixer libraries (the services under platform/backend/sdl).
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
if(SORVANE_WEB)
  # Static libraries of the SDL family name their targets "...-static"; the layers link the plain names.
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
endif()

# Reading XLSX spreadsheets: PkgConfig::LIBZIP.
if(SORVANE_SPREADSHEETS)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
endif()

if(NOT SORVANE_WEB)
  # The HTTP client (CURL::libcurl) and the Unicode rules (PkgConfig::ICU) of the desktop.
  find_package(CURL REQUIRED)
  pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
  # cpp-httplib (PkgConfig::HTTPLIB): the reference server's router and the tests' servers. It is
  # a compiled library here: its pkg-config target carries the definitions its ABI needs.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

if(SORVANE_FUZZ)
  return()
endif()

# The desktop services' windows (X11::X11), also the window tests' helpers.
if(SORVANE_DESKTOP)
  find_package(X11 REQUIRED)
endif()

if(NOT SORVANE_WEB)
  # Writing spreadsheets (PkgConfig::XLSXWRITER): quiz-sheet-from-tsv and the tests' fixtures.
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
  # The reference game server: its stores (SQLite::SQLite3, PkgConfig::PQ), password hashing and
  # tokens (PkgConfig::SODIUM), and the teacher's page: HTML templates with auto-escaping
  # (PkgConfig::CTEMPLATE) and QR codes on the login cards (PkgConfig::QRENCODE).
  find_package(SQLite3 REQUIRED)
  pkg_check_modules(PQ REQUIRED IMPORTED_TARGET libpq)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(CTEMPLATE REQUIRED IMPORTED_TARGET libctemplate)
  pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
endif()

if(SORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SORVANE_BUILD_BENCH AND NOT SORVANE_SANITIZE)
  find_package(benchmark REQUIRED)
endif()
