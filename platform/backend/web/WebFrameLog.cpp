/*
 * Collects one record per frame in a bounded queue and turns the queue into a JSON text on
 * request. Add drops the oldest record once the limit is passed. Report walks the queue once,
 * gathering the work times and intervals into lists and the rest into running totals; Summary then
 * sorts each list for its percentiles and counts the values over given limits. Report changes
 * nothing, so it can be asked for repeatedly.
 */
#include "platform/backend/web/WebFrameLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Kavro {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Percentiles of `values`, the largest, and how many exceed each threshold, as JSON members.
std::string Summary(std::vector<double> values, const std::vector<std::pair<const char*, double>>& over) {
    std::string out = "{\"count\":" + std::to_string(values.size());
    if (!values.empty()) {
        std::sort(values.begin(), values.end());
        // Picks the nearest measured value and does not interpolate. With 5 values p95 gives 0.95
        // * 4 = 3.8, rounded to index 4; the caller must make sure the list is not empty, or
        // size() - 1 would wrap around.
        auto at = [&](double p) {
            return values[static_cast<std::size_t>(
                std::lround(p / 100.0 * static_cast<double>(values.size() - 1)))];
        };
        out +=
            ",\"p50\":" + Number(at(50)) + ",\"p95\":" + Number(at(95)) + ",\"max\":" + Number(values.back());
    }
    for (const auto& threshold : over) {
        const double limit = threshold.second;
        auto n = std::count_if(values.begin(), values.end(), [limit](double v) { return v > limit; });
        out += ",\"" + std::string(threshold.first) + "\":" + std::to_string(n);
    }
    return out + "}";
}

} // namespace

void WebFrameLog::Add(const Frame& frame) {
    frames_.push_back(frame);
    // Each call adds one record, so dropping one is enough to keep the limit.
    if (frames_.size() > MaxFrames) frames_.pop_front();
}

std::string WebFrameLog::Report() const {
    std::vector<double> work, intervals;
    int drawn = 0, partial = 0, uploading = 0, uploads = 0;
    double uploadingMaxMs = 0, drawnShare = 0;
    for (const Frame& f : frames_) {
        work.push_back(f.workMs);
        // A negative interval means there is none to measure, so the interval count can be smaller
        // than the frame count.
        if (f.intervalMs >= 0) intervals.push_back(f.intervalMs);
        if (f.drawn) {
            ++drawn;
            partial += f.partial ? 1 : 0;
            if (f.outputPixels > 0)
                drawnShare += static_cast<double>(f.drawnPixels) / static_cast<double>(f.outputPixels);
        }
        if (f.uploads > 0) {
            ++uploading;
            uploads += f.uploads;
            uploadingMaxMs = std::max(uploadingMaxMs, f.workMs);
        }
    }
    std::string out = "{\"frames\":" + std::to_string(frames_.size());
    out += ",\"workMs\":" + Summary(work, {{"over16_7", SlotMs}, {"over33", 2 * SlotMs}});
    // The limits are 25 ms and about 33.3 ms, so an interval of 30 ms counts as a missed slot but
    // not as over33.
    out += ",\"intervalMs\":" + Summary(intervals, {{"missedSlot", 1.5 * SlotMs}, {"over33", 2 * SlotMs}});
    out += ",\"drawn\":" + std::to_string(drawn) + ",\"partial\":" + std::to_string(partial);
    // The mean share over the drawn frames only: shares of 1.0 and 0.5 give 0.75, and without a
    // drawn frame the result is 0.
    out += ",\"drawnShare\":" + Number(drawn ? drawnShare / drawn : 0);
    out += ",\"uploadingFrames\":" + std::to_string(uploading) + ",\"uploads\":" + std::to_string(uploads);
    out += ",\"uploadingMaxMs\":" + Number(uploadingMaxMs) + "}";
    return out;
}

} // namespace Kavro
