/*
 * Builds the bin that turns one AVI recording into one pad per stream. It parses the headers
 * itself, then feeds the file to avidemux through a recording source that hides the text stream
 * and any index that does not match. Load creates one ghost pad for each video stream, up to four,
 * plus one for audio, all without targets. OnPadAdded points each one at the matching demuxer pad
 * as it appears, and OnNoMorePads ends the ones that never got a target. The parsed text records
 * stay here and ReadTextRecord hands them out in order.
 */
#include "playback/StreamParseFilter.h"

#include "platform/RegularFile.h"

#include "kvfs_system.h"
#include "playback/RecordingSource.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace zk {

namespace {

// The caps each output pad offers.
GstCapsRef VideoCaps(const AviStream& s) {
    // A handler of MJPG is offered as JPEG pictures; every other video stream is offered as H.264.
    return GstCapsRef(gst_caps_from_string(std::strncmp(s.handler, "MJPG", 4) == 0 ? "image/jpeg"
                                                                                  : "video/x-h264"));
}

GstCapsRef AudioCaps(const AviStream& s) {
    // Format tag 1 is PCM and is offered as raw audio; any other tag is offered as MPEG audio.
    return GstCapsRef(gst_caps_from_string(s.formatTag == 1 ? "audio/x-raw" : "audio/mpeg"));
}

// A sometimes pad with no target yet; its target is set once the demuxer adds the matching pad.
GstPad* MakeGhost(const char* name, const GstCapsRef& caps) {
    const GstRef<GstPadTemplate> templ =
        Adopt(gst_pad_template_new(name, GST_PAD_SRC, GST_PAD_SOMETIMES, caps.get()));
    return gst_ghost_pad_new_no_target_from_template(name, templ.get());
}

}  // namespace

// Ref-sinking the new bin leaves m_bin holding an ordinary, non-floating reference.
CStreamParseFilter::CStreamParseFilter()
    : m_bin(GST_ELEMENT(gst_object_ref_sink(gst_bin_new("ZKStreamParseFilter")))) {}

CStreamParseFilter::~CStreamParseFilter() = default;

void CStreamParseFilter::SetPrivateSource(KvFSDevice* device, int32_t fileNumber) {
    // A non-null device switches ReadHeaders and Load from the ordinary file to the private
    // partition, so set it before Load.
    m_device = device;
    m_fileNumber = fileNumber;
}

bool CStreamParseFilter::audioIsPcm() const {
    const AviStream* a = m_info.Audio();
    return a && a->formatTag == 1;
}

bool CStreamParseFilter::ReadHeaders(const QString& path) {
    if (!m_device) {
        // For an ordinary file the headers are parsed straight from the descriptor, which is
        // closed again before returning.
        const int fd = OpenRegularFile(QFile::encodeName(path).constData());
        if (fd < 0) {
            return false;
        }
        const AviParse result = ParseAvi(FileAviSource(fd), m_info);
        close(fd);
        return result == AviParse::Ok;
    }
    // A private-partition recording is known by its name and file number; its folder is the
    // one whose file of that name carries that number.
    KvFSDeviceInfo device{};
    if (ZK_KvFS_Get_Device_Info(m_device, &device) != 0) {
        return false;
    }
    const QByteArray name = path.toUtf8();
    for (uint32_t i = 0; i < device.folderCount && i < KVFS_MAX_FOLDERS; ++i) {
        // A folder name may fill its whole field without a terminator, so at most KVFS_NAME_SIZE
        // bytes are taken. Folder A and name x.avi give /A/x.avi.
        const QByteArray candidate =
            "/" + QByteArray(device.folders[i].name, static_cast<qsizetype>(strnlen(device.folders[i].name, KVFS_NAME_SIZE))) + "/" + name;
        const int handle = ZK_KvFS_File_Open(m_device, candidate.constData(), "r", 0, 0, m_fileNumber);
        if (handle < 1) {
            continue;
        }
        const int64_t size = ZK_KvFS_File_Size(m_device, handle);
        KvFSDevice* dev = m_device;
        const AviSource source = ReadingAviSource(
            size > 0 ? static_cast<uint64_t>(size) : 0,
            [dev, handle](uint64_t offset, void* buffer, size_t length) -> int64_t {
                return ZK_KvFS_File_ReadAt(dev, handle, offset, buffer, static_cast<uint32_t>(length));
            });
        const AviParse result = ParseAvi(source, m_info);
        ZK_KvFS_File_Close(m_device, handle);
        // The first folder that opens decides. Its path is kept for Load's reader even when
        // parsing fails, and no later folder is tried.
        m_kvfsPath = candidate;
        return result == AviParse::Ok;
    }
    return false;
}

GraphResult CStreamParseFilter::Load(const QString& path) {
    // A second Load on the same filter fails, as do headers that cannot be read.
    if (!m_pins.empty() || !ReadHeaders(path)) {
        return GraphResult::Failed;
    }
    // The demuxer never sees the text stream (the records are read here, and an empty one
    // stops it) nor an index that does not match the file (it walks movi instead).
    std::vector<SourcePatch> patches;
    const int text = m_info.TextStream();
    if (text >= 0) {
        // Each patch writes JUNK over the four bytes at its offset; the file itself is untouched.
        patches.push_back({m_info.streams[static_cast<size_t>(text)].listOffset, "JUNK"});
    }
    if (m_info.indexOffset != 0 && !m_info.indexMatches) {
        patches.push_back({m_info.indexOffset, "JUNK"});
    }
    // The reader opens the same recording ReadHeaders found: the private path it settled on, or
    // the encoded file name.
    std::unique_ptr<IRecordingReader> reader =
        m_device ? MakeKvfsReader(m_device, m_kvfsPath, m_fileNumber)
                 : MakeFileReader(QFile::encodeName(path));
    const GstRef<GstElement> sourceHeld =
        Adopt(MakeRecordingSource("source", std::move(reader), std::move(patches)));
    const GstRef<GstElement> demuxHeld = Adopt(gst_element_factory_make("avidemux", "demux"));
    if (!sourceHeld || !demuxHeld) {
        return GraphResult::Failed;
    }
    GstElement* source = sourceHeld.get();
    GstElement* demux = demuxHeld.get();  // the bin holds both from here on
    gst_bin_add_many(GST_BIN(m_bin.get()), source, demux, nullptr);
    gst_element_link(source, demux);
    // Both callbacks receive this filter as their data pointer.
    g_signal_connect(demux, "pad-added", G_CALLBACK(OnPadAdded), this);
    g_signal_connect(demux, "no-more-pads", G_CALLBACK(OnNoMorePads), this);

    int video = 0;
    for (const AviStream& s : m_info.streams) {
        // Each video pin records its video ordinal, 0 to 3, in m_pinStream; streams after the
        // fourth get no pin.
        if (s.type == AviStream::Type::Video && video < 4) {
            const QByteArray name = "Video " + QByteArray::number(video + 1);
            m_pins.push_back(MakeGhost(name.constData(), VideoCaps(s)));
            m_pinStream.push_back(video++);
        }
    }
    if (const AviStream* audio = m_info.Audio()) {
        m_pins.push_back(MakeGhost("Audio", AudioCaps(*audio)));
        // Audio is marked -1, the same value OnPadAdded gives any audio_ pad.
        m_pinStream.push_back(-1);
    }
    for (GstPad* pin : m_pins) {
        // Each pad is activated before it is added to the bin.
        gst_pad_set_active(pin, TRUE);
        gst_element_add_pad(m_bin.get(), pin);
    }
    // Text records are handed out from the first one again.
    m_nextRecord = 0;
    return GraphResult::Ok;
}

void CStreamParseFilter::OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* self = static_cast<CStreamParseFilter*>(data);
    // Holds a reference to the pad for the rest of the callback.
    GstRef<GstPad> keep(GST_PAD(gst_object_ref(pad)));
    gchar* name = gst_pad_get_name(pad);
    int stream = -2;
    // video_01 gives stream 1 and matches the pin with that ordinal. Every audio_ pad maps to -1,
    // so a later one retargets the audio pin. Any other pad keeps -2, which no pin has.
    if (g_str_has_prefix(name, "video_")) {
        stream = std::atoi(name + 6);
    } else if (g_str_has_prefix(name, "audio_")) {
        stream = -1;
    }
    g_free(name);
    for (size_t i = 0; i < self->m_pins.size(); ++i) {
        if (self->m_pinStream[i] == stream) {
            gst_ghost_pad_set_target(GST_GHOST_PAD(self->m_pins[i]), pad);
        }
    }
}

void CStreamParseFilter::OnNoMorePads(GstElement*, gpointer data) {
    // A stream the demuxer refused never gets data: end it, so the chain behind it does not
    // hold the whole graph in preroll.
    auto* self = static_cast<CStreamParseFilter*>(data);
    for (GstPad* pin : self->m_pins) {
        // The target reference returned by the ghost pad is held, and released, by target.
        const GstRef<GstPad> target(gst_ghost_pad_get_target(GST_GHOST_PAD(pin)));
        if (!target) {
            gst_pad_push_event(pin, gst_event_new_eos());
        }
    }
}

GraphResult CStreamParseFilter::ReadTextRecord(uint8_t* buffer, uint32_t* length, uint32_t* stamp) {
    // Null arguments and running out of records both report End.
    if (!buffer || !length || !stamp || m_nextRecord >= m_info.records.size()) {
        return GraphResult::End;
    }
    const AviTextRecord& r = m_info.records[m_nextRecord++];
    // A record longer than the buffer is cut to fit: 100 bytes into a 64-byte buffer copies 64 and
    // sets length to 64.
    const size_t n = std::min<size_t>(r.bytes.size(), *length);
    std::memcpy(buffer, r.bytes.data(), n);
    *length = static_cast<uint32_t>(n);
    *stamp = r.stampMs;
    return GraphResult::Ok;
}

}  // namespace zk
