// The framework's logging front end: format texts with numbered placeholders, written to
// the engine's log at information, warning or error level, optionally wrapped in a colour tag.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/util/KFormat.h"
#include "platform/core/Log.h"

namespace Kavro {

enum class eLogColor : std::int32_t {
    BLACK = 0,
    RED = 1,
    YELLOW = 2,
    BLUE = 3,
    GRAY = 4,
    GREEN = 5,
    CYAN = 6,
    CLEAR = 7,
    WHITE = 8
};

// The flag forms take a real bool only: a format text converts to bool too, and would
// otherwise pick the flag form for calls such as Write("Name {0}", someStringView).
class KLogger {
public:
    template <class... Args>
    static void Write(std::string_view log, Args&&... args) {
        Log::Info(KFormat(log, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Write(std::same_as<bool> auto flag, std::string_view log, Args&&... args) {
        if (flag) Write(log, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void WriteFormat(std::string_view log, Args&&... args) {
        Log::Info(KFormat(log, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void WriteWarning(std::string_view log, Args&&... args) {
        Log::Warning(KFormat(log, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void WriteWarning(std::same_as<bool> auto flag, std::string_view log, Args&&... args) {
        if (flag) WriteWarning(log, std::forward<Args>(args)...);
    }
    template <class... Args>
    static void WriteError(std::string_view log, Args&&... args) {
        Log::Error(KFormat(log, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void WriteError(std::same_as<bool> auto flag, std::string_view log, Args&&... args) {
        if (flag) WriteError(log, std::forward<Args>(args)...);
    }
    // The colour's opening tag, the text, then "</color>", formatted as one text.
    template <class... Args>
    static void ColorWrite(eLogColor col, std::string_view log, Args&&... args) {
        Log::Info(KFormat(ColorFormat(col, log), std::forward<Args>(args)...));
    }

    // The opening tag of a colour; WHITE has none of its own and writes "<color=white>".
    static std::string_view ColorTag(eLogColor col);
    static std::string ColorFormat(eLogColor col, std::string_view log);
};

} // namespace Kavro
