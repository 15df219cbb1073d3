#pragma once

#include "drivingdata/QELTextData.h"

#include <cstdint>
#include <list>
#include <vector>

namespace zk {

// A moment the car was shaken: a stretch of G-sensor samples in which some axis left the
// recording's resting value by more than the threshold. Stretches less than kEventMergeMs
// apart are one event.
struct GSensorEvent {
    uint32_t stampMs = 0;   // the first sample over the threshold
    double strength = 0;    // the largest departure, as a fraction of the axis's full scale
};

inline constexpr double kDefaultEventThreshold = 0.25;
inline constexpr uint32_t kEventMergeMs = 2000;

// Full scale of a sample's axes: 512 for 10-bit samples, 128 for 8-bit ones.
int GSensorFullScale(const GSensorSample& sample);

// The events of a recording's samples (in stamp order). The resting value of each axis is its
// median over the recording; threshold is a fraction of full scale.
std::vector<GSensorEvent> FindGSensorEvents(const std::list<GSensorSample>& samples,
                                            double threshold = kDefaultEventThreshold);

// The valid fix nearest in time to stampMs; null when the recording has none.
const CQELGPSData* NearestValidFix(const CQELTextData& data, uint32_t stampMs);

}  // namespace zk
