/*
 * Normalises and compares UTF-8 texts through two ICU objects, a form C normaliser and a root
 * collator, each obtained on first use and then shared by later calls. Normalising goes through
 * UTF-16 and back, while collation reads the UTF-8 bytes directly. ICU failures surface as
 * std::runtime_error.
 */
#include "platform/core/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace Kavro::Unicode {

namespace {

const icu::Normalizer2& Nfc() {
    // The static is initialised once even when threads race; if the lambda throws, the next call
    // tries again. ICU owns the instance, so the raw pointer must not be deleted.
    static const icu::Normalizer2* nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status) || !n)
            throw std::runtime_error(std::string("ICU normalisation is not available: ") +
                                     u_errorName(status));
        return n;
    }();
    return *nfc;
}

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The root collator; ICU's collators may be used from several threads once opened.
const UCollator* RootCollator() {
    static const std::unique_ptr<UCollator, CollatorCloser> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("", &status);
        if (U_FAILURE(status) || !c)
            throw std::runtime_error(std::string("ICU's root collation is not available: ") +
                                     u_errorName(status));
        return std::unique_ptr<UCollator, CollatorCloser>(c);
    }();
    return collator.get();
}

icu::UnicodeString FromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

} // namespace

std::string ToNfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString normal = Nfc().normalize(FromUtf8(text), status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU could not normalise a text: ") + u_errorName(status));
    std::string out;
    normal.toUTF8String(out);
    return out;
}

bool CanonicallyEqual(std::string_view a, std::string_view b) {
    // Identical bytes skip normalisation. Otherwise "e" plus U+0301 (65 CC 81) and U+00E9 (C3 A9)
    // both normalise to C3 A9 and match.
    return a == b || ToNfc(a) == ToNfc(b);
}

int CompareInvariant(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = ucol_strcollUTF8(RootCollator(), a.data(), static_cast<int32_t>(a.size()),
                                               b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU could not compare two texts: ") + u_errorName(status));
    if (result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    // Breaks collation ties by unsigned byte order, so canonically equal texts with different
    // bytes still get a fixed order: 65 CC 81 sorts before C3 A9, although CanonicallyEqual
    // accepts the pair.
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

} // namespace Kavro::Unicode
