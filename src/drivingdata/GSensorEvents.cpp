/*
 * Finds shake events in a recording's G-sensor samples and looks up the GPS fix nearest a moment.
 * Each axis rests at its median, a sample's strength is its largest axis departure over full
 * scale, and over-threshold samples close in time merge into one event.
 */
#include "drivingdata/GSensorEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zk {

int GSensorFullScale(const GSensorSample& sample) {
    return sample.kind == 2 ? 512 : 128;
}

namespace {

// Takes a copy because nth_element reorders; with an even count it returns the upper middle value,
// index 2 of four.
int Median(std::vector<int> values) {
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

std::vector<GSensorEvent> FindGSensorEvents(const std::list<GSensorSample>& samples,
                                            double threshold) {
    std::vector<GSensorEvent> events;
    // Written this way, a NaN threshold also yields no events.
    if (samples.empty() || !(threshold > 0)) {
        return events;
    }
    std::vector<int> x, y, z;
    for (const GSensorSample& s : samples) {
        x.push_back(s.x);
        y.push_back(s.y);
        z.push_back(s.z);
    }
    const int rest[3] = {Median(x), Median(y), Median(z)};
    uint32_t lastOver = 0;
    for (const GSensorSample& s : samples) {
        const int departure = std::max({std::abs(s.x - rest[0]), std::abs(s.y - rest[1]),
                                        std::abs(s.z - rest[2])});
        const double strength = static_cast<double>(departure) / GSensorFullScale(s);
        if (strength <= threshold) {
            continue;
        }
        // The gap runs from the previous over-threshold sample, not the event's start, so 0, 1500
        // and 3000 ms form one event; a stamp before lastOver starts a new one.
        if (!events.empty() && s.stamp >= lastOver && s.stamp - lastOver < kEventMergeMs) {
            events.back().strength = std::max(events.back().strength, strength);
        } else {
            events.push_back({s.stamp, strength});
        }
        lastOver = s.stamp;
    }
    return events;
}

const CQELGPSData* NearestValidFix(const CQELTextData& data, uint32_t stampMs) {
    const CQELGPSData* nearest = nullptr;
    uint32_t best = 0;
    for (const CQELGPSData& fix : data.m_gps) {
        if (!fix.valid) {
            continue;
        }
        // Strict < keeps the earlier fix on a tie.
        const uint32_t distance = fix.stamp > stampMs ? fix.stamp - stampMs : stampMs - fix.stamp;
        if (!nearest || distance < best) {
            nearest = &fix;
            best = distance;
        }
    }
    return nearest;
}

}  // namespace zk
