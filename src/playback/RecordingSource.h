#pragma once

#include "kvfs.h"

#include <gst/gst.h>

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zk {

// Random access to one recording's bytes: an ordinary file, or a file of a private partition.
// Open and Close bracket the reads; Read returns the bytes read, 0 at the end, or -1.
class IRecordingReader {
public:
    virtual ~IRecordingReader() = default;
    virtual bool Open() = 0;
    virtual int64_t Size() const = 0;
    virtual int64_t Read(uint64_t offset, void* buffer, uint32_t length) = 0;
    virtual void Close() = 0;
};

std::unique_ptr<IRecordingReader> MakeFileReader(const QByteArray& path);
// The device stays owned by the caller and must outlive the reader; the library serialises
// the streaming thread's reads with the window thread's listing and export.
std::unique_ptr<IRecordingReader> MakeKvfsReader(KvFSDevice* device, const QByteArray& path,
                                                 int32_t fileNumber);

// Wraps every reader made from now on, for the whole process (empty: none). How tests stand in
// a card that answers slowly or fails part-way without a real one.
using RecordingReaderWrapper =
    std::function<std::unique_ptr<IRecordingReader>(std::unique_ptr<IRecordingReader>)>;
void SetRecordingReaderWrapper(RecordingReaderWrapper wrapper);

// Bytes the demuxer sees in place of the file's own at offset: how the parse element hides a
// structure the demuxer would trip over (an empty text stream, an index that does not match)
// without touching the recording.
struct SourcePatch {
    uint64_t offset;
    QByteArray bytes;
};

// A GStreamer source over a reader, with random access, so avidemux can pull from it and
// rebuild a missing index as it does with filesrc.
GstElement* MakeRecordingSource(const char* name, std::unique_ptr<IRecordingReader> reader,
                                std::vector<SourcePatch> patches);

}  // namespace zk
