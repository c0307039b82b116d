/*
 * Turns an error kind into its fixed English name; a value outside the enumeration matches no case
 * and yields "Unknown".
 */
#include "platform/net/HttpErrorKind.h"

namespace Kavro {

const char* ToString(HttpErrorKind kind) {
    switch (kind) {
    case HttpErrorKind::None:
        return "None";
    case HttpErrorKind::Connection:
        return "Connection";
    case HttpErrorKind::Protocol:
        return "Protocol";
    case HttpErrorKind::DataProcessing:
        return "DataProcessing";
    }
    return "Unknown";
}

} // namespace Kavro
