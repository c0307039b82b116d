/*
 * Normalises and compares UTF-8 texts through ICU's C functions, reached by the table that Icu
 * hands out. Normalising converts to UTF-16, composes and converts back, while comparing gives ICU
 * the UTF-8 bytes directly. The normaliser and the collator are fetched on first use and then
 * shared by later calls. Failures surface as std::runtime_error carrying ICU's error name or the
 * reason the library did not load.
 */
#include "platform/core/UnicodeText.h"

#include <stdexcept>
#include <string>

#include "platform/core/IcuLibrary.h"

namespace Kavro::Unicode {

namespace {

// There is no fallback as there is for the character classes: a failed load throws, and `forWhat`
// opens the message.
const IcuFunctions& Icu(const char* forWhat) {
    std::string reason;
    const IcuFunctions* icu = IcuLibrary::Load(reason);
    if (!icu) throw std::runtime_error(std::string(forWhat) + " is not available: " + reason);
    return *icu;
}

const UNormalizer2* Nfc(const IcuFunctions& icu) {
    // If the lambda throws, the static stays unset and the next call tries again; after a success
    // the same pointer is reused.
    static const UNormalizer2* nfc = [&] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* n = icu.nfcInstance(&status);
        if (U_FAILURE(status) || !n)
            throw std::runtime_error(std::string("ICU normalisation is not available: ") +
                                     icu.errorName(status));
        return n;
    }();
    return nfc;
}

// The root collator; ICU's collators may be used from several threads once opened. Kept for the
// rest of the process, as the library it lives in is.
const UCollator* RootCollator(const IcuFunctions& icu) {
    static const UCollator* collator = [&] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = icu.collatorOpen("", &status);
        if (U_FAILURE(status) || !c) {
            // Closed before the throw, because the static never takes ownership of a collator that
            // came with an error.
            if (c) icu.collatorClose(c);
            throw std::runtime_error(std::string("ICU's root collation is not available: ") +
                                     icu.errorName(status));
        }
        return c;
    }();
    return collator;
}

// UTF-16 for ICU; malformed bytes become U+FFFD.
std::u16string FromUtf8(const IcuFunctions& icu, std::string_view text) {
    // One UTF-16 unit per byte is enough: a four-byte sequence gives two units, shorter ones give
    // one. The extra unit leaves room for ICU's terminator.
    std::u16string out(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu.strFromUtf8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                           text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU could not read a text: ") + icu.errorName(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string ToUtf8(const IcuFunctions& icu, const std::u16string& text) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The first pass has no buffer and only measures. For a text that is not empty ICU then
    // reports an overflow, which is expected here and not an error.
    icu.strToUtf8(nullptr, 0, &length, reinterpret_cast<const UChar*>(text.data()),
                  static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        throw std::runtime_error(std::string("ICU could not write a text: ") + icu.errorName(status));
    std::string out(static_cast<std::size_t>(length), '\0');
    // ICU functions do nothing when handed a failed status, so the overflow must be cleared before
    // the pass that writes.
    status = U_ZERO_ERROR;
    icu.strToUtf8(out.data(), length, &length, reinterpret_cast<const UChar*>(text.data()),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU could not write a text: ") + icu.errorName(status));
    return out;
}

} // namespace

std::string ToNfc(std::string_view text) {
    const IcuFunctions& icu = Icu("ICU normalisation");
    const UNormalizer2* nfc = Nfc(icu);
    std::u16string source = FromUtf8(icu, text);
    // Composition never makes a text longer than its source; decomposed input can, by a little.
    std::u16string normal(source.size() + 16, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = icu.normalize(
            nfc, reinterpret_cast<const UChar*>(source.data()), static_cast<int32_t>(source.size()),
            reinterpret_cast<UChar*>(normal.data()), static_cast<int32_t>(normal.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            // On overflow ICU returns the length it needs, so the second attempt has exactly
            // enough room; an overflow there would throw below.
            normal.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("ICU could not normalise a text: ") + icu.errorName(status));
        normal.resize(static_cast<std::size_t>(length));
        break;
    }
    return ToUtf8(icu, normal);
}

bool CanonicallyEqual(std::string_view a, std::string_view b) {
    // Identical bytes are settled without ICU. Otherwise U+AC00 and the pair U+1100 U+1161 both
    // normalise to U+AC00 and match.
    return a == b || ToNfc(a) == ToNfc(b);
}

int CompareInvariant(std::string_view a, std::string_view b) {
    const IcuFunctions& icu = Icu("ICU's root collation");
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = icu.collateUtf8(RootCollator(icu), a.data(), static_cast<int32_t>(a.size()),
                                              b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU could not compare two texts: ") + icu.errorName(status));
    if (result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    // The byte order breaks ties, so sorting stays definite. Canonically equal texts with
    // different bytes therefore never give 0 here, though CanonicallyEqual accepts them.
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

} // namespace Kavro::Unicode
