#include "platform/core/ProcessClock.h"

#if defined(__linux__)
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#endif

namespace Kavro::ProcessClock {

double MillisecondsSinceStart() {
#if defined(__linux__)
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; the fields after its last ')' do not.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size()) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // starttime (field 22, in clock ticks since boot) is the 20th field after the name.
    for (int i = 0; i < 20; ++i)
        if (!(fields >> field)) return -1;
    long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    double startMs = std::stod(field) * 1000.0 / static_cast<double>(ticksPerSecond);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - startMs;
#else
    return -1;
#endif
}

} // namespace Kavro::ProcessClock
