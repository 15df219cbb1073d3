#pragma once

#include "kvfs.h"
#include "playback/AviFile.h"
#include "playback/GstHolder.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zk {

// What an operation of the parse element or the playback graph came to.
enum class GraphResult {
    Ok,
    End,         // nothing more to give (no further text record)
    Failed,
    NoObject,    // no such element, pin or decoder
    WrongState,  // the graph is not in a state the operation applies to
};

inline bool Succeeded(GraphResult result) {
    return result == GraphResult::Ok || result == GraphResult::End;
}

// The stream parse element, "ZKStreamParseFilter": a bin that reads a recording from a file or
// from a file of a private partition and offers one pad per camera ("Video 1" to "Video 4")
// and one "Audio" pad. It reads the AVI headers and every text record itself, so it knows its
// pads before anything plays, and demuxes with avidemux pulling from a random-access source,
// which scans damaged files. Lives on the window thread; avidemux's pads are bound to the
// ghost pads from the streaming thread.
class CStreamParseFilter {
public:
    CStreamParseFilter();
    ~CStreamParseFilter();
    CStreamParseFilter(const CStreamParseFilter&) = delete;
    CStreamParseFilter& operator=(const CStreamParseFilter&) = delete;

    GstElement* element() const { return m_bin.get(); }

    // Control by the graph: the parse option, the private-partition source, the text records.
    void SetOptionFlag(bool option) { m_option = option; }
    void SetPrivateSource(KvFSDevice* device, int32_t fileNumber);
    // buffer holds *length bytes (1024 from the caller); GraphResult::Ok with one record, GraphResult::End at the end.
    GraphResult ReadTextRecord(uint8_t* buffer, uint32_t* length, uint32_t* stamp);

    // Opens a recording: GraphResult::Ok when its headers could be read.
    GraphResult Load(const QString& path);

    // The output pads in order: cameras, then the sound.
    const std::vector<GstPad*>& OutputPins() const { return m_pins; }
    const AviInfo& info() const { return m_info; }
    bool audioIsPcm() const;

private:
    static void OnPadAdded(GstElement* demux, GstPad* pad, gpointer self);
    static void OnNoMorePads(GstElement* demux, gpointer self);
    bool ReadHeaders(const QString& path);

    GstRef<GstElement> m_bin;
    KvFSDevice* m_device = nullptr;
    int32_t m_fileNumber = -1;
    bool m_option = true;
    AviInfo m_info;
    size_t m_nextRecord = 0;
    std::vector<GstPad*> m_pins;        // owned by the bin
    std::vector<int> m_pinStream;       // avidemux pad number of each pin (-1: audio)
    QByteArray m_kvfsPath;              // "/FOLDER/NAME" of a private-partition recording
};

}  // namespace zk
