#pragma once

#include "kvfs.h"

#include <gst/gst.h>

namespace zk {

// A GStreamer source over one file of a private partition, with random access, so avidemux
// can pull from it and rebuild a missing index as it does with filesrc. The device stays
// owned by the caller and must outlive the element; the element opens and closes the file.
// The streaming thread reads while the window thread may list folders or export from the same
// device: the library serialises calls on one device.

GstElement* MakeKvfsSource(const char* name, KvFSDevice* device, const char* path,
                           int32_t fileNumber);

}  // namespace zk
