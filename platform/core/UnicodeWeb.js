// The browser's side of UnicodeWeb.cpp: character classes by the general-category escapes of the
// browser's regular expressions, form C by String.prototype.normalize and the root collation by
// Intl.Collator("und").
mergeInto(LibraryManager.library, {
  kavro_unicode_class: function (code, kind) {
    if (!Module.kavroUnicodeClasses) {
      Module.kavroUnicodeClasses = [
        /^[\p{L}\p{Nd}]$/u,
        /^\p{Lo}$/u,
        /^[\p{Zs}\p{Zl}\p{Zp}\t\n\v\f\r\u0085]$/u,
      ];
    }
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return Module.kavroUnicodeClasses[kind].test(String.fromCodePoint(code)) ? 1 : 0;
  },
  kavro_unicode_nfc: function (text, length) {
    const normal = UTF8ToString(text, length).normalize("NFC");
    const size = lengthBytesUTF8(normal) + 1;
    const out = _malloc(size);
    stringToUTF8(normal, out, size);
    return out;
  },
  kavro_unicode_compare: function (a, aLength, b, bLength) {
    if (!Module.kavroRootCollator) Module.kavroRootCollator = new Intl.Collator("und");
    return Module.kavroRootCollator.compare(UTF8ToString(a, aLength), UTF8ToString(b, bLength));
  },
});
