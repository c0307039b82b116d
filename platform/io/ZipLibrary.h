// libzip, opened when the first spreadsheet is read rather than when the program starts: the
// game reads none, and libzip brings its compressors and the crypto library with it.
#pragma once

#include <zip.h>

#include <string>

namespace Kavro {

// clang-format off
#define KAVRO_ZIP_FUNCTIONS(F) \
    F(discard) \
    F(fclose) \
    F(error_init) \
    F(error_fini) \
    F(source_buffer_create) \
    F(source_free) \
    F(open_from_source) \
    F(name_locate) \
    F(stat_init) \
    F(stat_index) \
    F(fopen_index) \
    F(fread) \
    F(strerror) \
    F(file_strerror)
// clang-format on

// The libzip functions the spreadsheet reader calls, as the loaded library has them.
struct ZipFunctions {
#define KAVRO_ZIP_FIELD(name) decltype(&::zip_##name) name = nullptr;
    KAVRO_ZIP_FUNCTIONS(KAVRO_ZIP_FIELD)
#undef KAVRO_ZIP_FIELD
};

namespace ZipLibrary {

// Loads libzip (once: later calls give the same result). Null, with the reason in `error`, when
// it cannot be loaded. Safe to call from any thread.
const ZipFunctions* Load(std::string& error);

} // namespace ZipLibrary

} // namespace Kavro
