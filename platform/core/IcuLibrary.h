// ICU, opened when a text is first classified, normalised or collated rather than when the
// program starts: the screens a pupil sees first need none of it, and its two libraries (with
// their data) would otherwise sit on the path to the first frame and in memory from the start.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <string>

namespace Kavro {

// clang-format off
// field, ICU function (its name carries ICU's version suffix), library
#define KAVRO_ICU_FUNCTIONS(F) \
    F(charType, u_charType, Common) \
    F(errorName, u_errorName, Common) \
    F(strFromUtf8WithSub, u_strFromUTF8WithSub, Common) \
    F(strToUtf8, u_strToUTF8, Common) \
    F(nfcInstance, unorm2_getNFCInstance, Common) \
    F(normalize, unorm2_normalize, Common) \
    F(collatorOpen, ucol_open, I18n) \
    F(collatorClose, ucol_close, I18n) \
    F(collateUtf8, ucol_strcollUTF8, I18n)
// clang-format on

// The ICU functions the Unicode rules call, as the loaded libraries have them.
struct IcuFunctions {
#define KAVRO_ICU_FIELD(field, function, library) decltype(&::function) field = nullptr;
    KAVRO_ICU_FUNCTIONS(KAVRO_ICU_FIELD)
#undef KAVRO_ICU_FIELD
};

namespace IcuLibrary {

// Loads ICU (once: later calls give the same result). Null, with the reason in `error`, when it
// cannot be loaded. Safe to call from any thread.
const IcuFunctions* Load(std::string& error);

} // namespace IcuLibrary

} // namespace Kavro
