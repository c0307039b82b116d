/*
 * Maps an HTTP status number to a fixed name through one switch, falling back to the number's own
 * digits.
 */
#include "framework/network/KHttpStatusName.h"

#include <string_view>

namespace Kavro::Network {

// Works for any int and keeps no state. The names end up in the listener's answers, so changing a
// spelling here changes what clients receive.
std::string KHttpStatusName(int status) {
    std::string_view name;
    switch (status) {
    case 100: name = "Continue"; break;
    case 101: name = "SwitchingProtocols"; break;
    case 102: name = "Processing"; break;
    case 103: name = "EarlyHints"; break;
    case 200: name = "OK"; break;
    case 201: name = "Created"; break;
    case 202: name = "Accepted"; break;
    case 203: name = "NonAuthoritativeInformation"; break;
    case 204: name = "NoContent"; break;
    case 205: name = "ResetContent"; break;
    case 206: name = "PartialContent"; break;
    case 207: name = "MultiStatus"; break;
    case 208: name = "AlreadyReported"; break;
    // Capitals are not uniform across the table: "OK" and "IMUsed" keep theirs, while 505 writes
    // "Http". A name therefore cannot be derived from the phrase by a rule; look it up here.
    case 226: name = "IMUsed"; break;
    case 300: name = "MultipleChoices"; break;
    case 301: name = "MovedPermanently"; break;
    // 302, 303 and 307 are all temporary redirects but have separate names, so a comparison with
    // "Found" does not catch the other two.
    case 302: name = "Found"; break;
    case 303: name = "SeeOther"; break;
    case 304: name = "NotModified"; break;
    case 305: name = "UseProxy"; break;
    case 306: name = "Unused"; break;
    case 307: name = "TemporaryRedirect"; break;
    case 308: name = "PermanentRedirect"; break;
    case 400: name = "BadRequest"; break;
    case 401: name = "Unauthorized"; break;
    case 402: name = "PaymentRequired"; break;
    case 403: name = "Forbidden"; break;
    case 404: name = "NotFound"; break;
    case 405: name = "MethodNotAllowed"; break;
    case 406: name = "NotAcceptable"; break;
    case 407: name = "ProxyAuthenticationRequired"; break;
    case 408: name = "RequestTimeout"; break;
    case 409: name = "Conflict"; break;
    case 410: name = "Gone"; break;
    case 411: name = "LengthRequired"; break;
    case 412: name = "PreconditionFailed"; break;
    case 413: name = "RequestEntityTooLarge"; break;
    // This name and the next two follow the older wording of the HTTP standard; newer editions
    // phrase these statuses differently.
    case 414: name = "RequestUriTooLong"; break;
    case 415: name = "UnsupportedMediaType"; break;
    case 416: name = "RequestedRangeNotSatisfiable"; break;
    case 417: name = "ExpectationFailed"; break;
    case 421: name = "MisdirectedRequest"; break;
    case 422: name = "UnprocessableEntity"; break;
    case 423: name = "Locked"; break;
    case 424: name = "FailedDependency"; break;
    case 426: name = "UpgradeRequired"; break;
    case 428: name = "PreconditionRequired"; break;
    case 429: name = "TooManyRequests"; break;
    case 431: name = "RequestHeaderFieldsTooLarge"; break;
    case 451: name = "UnavailableForLegalReasons"; break;
    case 500: name = "InternalServerError"; break;
    case 501: name = "NotImplemented"; break;
    case 502: name = "BadGateway"; break;
    case 503: name = "ServiceUnavailable"; break;
    case 504: name = "GatewayTimeout"; break;
    case 505: name = "HttpVersionNotSupported"; break;
    case 506: name = "VariantAlsoNegotiates"; break;
    case 507: name = "InsufficientStorage"; break;
    case 508: name = "LoopDetected"; break;
    case 510: name = "NotExtended"; break;
    case 511: name = "NetworkAuthenticationRequired"; break;
    // Returns at once, bypassing the conversion below. Gaps inside the known ranges land here too:
    // 418 gives "418" and 599 gives "599", and a negative number keeps its sign.
    default: return std::to_string(status);
    }
    // Reached only after a case has set the name, so the result is never empty. The view points at
    // a literal, and the copy gives the caller a string of its own.
    return std::string(name);
}

} // namespace Kavro::Network
