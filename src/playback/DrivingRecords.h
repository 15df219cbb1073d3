#pragma once

#include "drivingdata/QELTextData.h"

namespace zk {

class CQELPlaybackGraph;

// Reads every text record of the graph's parse element into data (both lists emptied first).
void LoadDrivingData(CQELPlaybackGraph* graph, CQELTextData& data);

}  // namespace zk
