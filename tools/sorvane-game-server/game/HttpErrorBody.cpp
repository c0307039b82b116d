/*
 * Builds the JSON error record for an HTTP status, stamped with the current UTC time and a log-fit
 * copy of the request path.
 */
#include "tools/sorvane-game-server/game/HttpErrorBody.h"

#include <chrono>
#include <ctime>
#include <string>

#include "platform/net/server/HttpReasonPhrase.h"
#include "tools/sorvane-game-server/game/TextRules.h"

namespace SorvaneServer {

namespace {

std::string UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Keeps only the part below one second: 1700000000123 ms gives 123, printed as ".123+00:00"
    // after the seconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // gmtime_r fills the caller's own struct, so requests answered at the same time do not share a
    // buffer as they would with gmtime.
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03d+00:00", static_cast<int>(millis));
    return text;
}

} // namespace

// The fallback keeps a null pointer out of the JSON, which builds a string from this result.
const char* ReasonPhrase(int status) {
    const char* phrase = Kavro::HttpReasonPhrase(status);
    return phrase ? phrase : "Error";
}

nlohmann::json MakeHttpErrorBody(int status, std::string_view path) {
    // The path came from the request line: it may hold any bytes, and JSON text must be UTF-8.
    return {{"timestamp", UtcTimestamp()},
            {"status", status},
            {"error", ReasonPhrase(status)},
            {"path", TextRules::ForLog(path, 200)}};
}

} // namespace SorvaneServer
