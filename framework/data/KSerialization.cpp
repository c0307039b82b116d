/*
 * Builds binary formatters that know how to store five engine value types, and owns the one shared
 * instance. The header's Serialize and Deserialize templates reach that instance through
 * GetBinaryFormatter, while MakeBinaryFormatter gives its caller a separate one.
 */
#include "framework/data/KSerialization.h"

#include <mutex>

#include "framework/data/Color32SerializationSurrogate.h"
#include "framework/data/ColorSerializationSurrogate.h"
#include "framework/data/QuaternionSerializationSurrogate.h"
#include "framework/data/Vector2SerializationSurrogate.h"
#include "framework/data/Vector3SerializationSurrogate.h"

namespace Kavro {

// Null until the first GetBinaryFormatter call fills it.
std::unique_ptr<KBinaryFormatter> KSerialization::s_binary_formatter;

std::unique_ptr<KBinaryFormatter> KSerialization::MakeBinaryFormatter() {
    auto formatter = std::make_unique<KBinaryFormatter>();
    formatter->AddSurrogate(std::make_unique<Vector2SerializationSurrogate>());
    formatter->AddSurrogate(std::make_unique<Vector3SerializationSurrogate>());
    formatter->AddSurrogate(std::make_unique<QuaternionSerializationSurrogate>());
    formatter->AddSurrogate(std::make_unique<ColorSerializationSurrogate>());
    formatter->AddSurrogate(std::make_unique<Color32SerializationSurrogate>());
    return formatter;
}

KBinaryFormatter& KSerialization::GetBinaryFormatter() {
    // Made once even when two threads ask first at the same time.
    static std::once_flag once;
    // If making the formatter throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] { s_binary_formatter = MakeBinaryFormatter(); });
    return *s_binary_formatter;
}

} // namespace Kavro
