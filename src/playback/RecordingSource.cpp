/*
 * Provides a GStreamer pull source that reads one recording through an IRecordingReader, over
 * either an ordinary file or a private-partition file. The element owns its reader and a list of
 * byte patches. Start opens the reader, Fill reads each requested range and lays any patch bytes
 * that fall inside it over the data, Stop closes the reader, and Finalize frees both. Readers come
 * from MakeFileReader or MakeKvfsReader, each passed through the process-wide wrapper when one is
 * set, and are handed to MakeRecordingSource.
 */
#include "playback/RecordingSource.h"

#include "kvfs_system.h"
#include "platform/RegularFile.h"

#include <gst/base/gstbasesrc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

class FileReader : public zk::IRecordingReader {
public:
    explicit FileReader(QByteArray path) : m_path(std::move(path)) {}
    ~FileReader() override { Close(); }
    // Fails when the file cannot be opened or its size cannot be read. A descriptor opened before
    // a failing fstat stays open until Close or destruction.
    bool Open() override {
        m_fd = zk::OpenRegularFile(m_path.constData());
        struct stat st {};
        if (m_fd < 0 || fstat(m_fd, &st) != 0) {
            return false;
        }
        m_size = st.st_size;
        return true;
    }
    int64_t Size() const override { return m_size; }
    // Retries a read cut short by a signal. Any other error returns -1 from pread, and a read at
    // or past the end returns 0.
    int64_t Read(uint64_t offset, void* buffer, uint32_t length) override {
        for (;;) {
            const ssize_t n = pread(m_fd, buffer, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return n;
        }
    }
    void Close() override {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    int64_t m_size = 0;
};

class KvfsReader : public zk::IRecordingReader {
public:
    KvfsReader(KvFSDevice* device, QByteArray path, int32_t fileNumber)
        : m_device(device), m_path(std::move(path)), m_fileNumber(fileNumber) {}
    ~KvfsReader() override { Close(); }
    bool Open() override {
        m_handle = ZK_KvFS_File_Open(m_device, m_path.constData(), "r", 0, 0, m_fileNumber);
        // A handle below 1 counts as failure and leaves the size at -1, so Open returns false.
        m_size = m_handle >= 1 ? ZK_KvFS_File_Size(m_device, m_handle) : -1;
        return m_size >= 0;
    }
    int64_t Size() const override { return m_size; }
    int64_t Read(uint64_t offset, void* buffer, uint32_t length) override {
        // Any negative library result becomes -1, as the reader contract requires.
        const int64_t n = ZK_KvFS_File_ReadAt(m_device, m_handle, offset, buffer, length);
        return n < 0 ? -1 : n;
    }
    void Close() override {
        if (m_handle >= 1) {
            ZK_KvFS_File_Close(m_device, m_handle);
            // Reset to 0 so that a second Close, such as the destructor's after Stop, does
            // nothing.
            m_handle = 0;
        }
    }

private:
    KvFSDevice* m_device;
    QByteArray m_path;
    int32_t m_fileNumber;
    int m_handle = 0;
    int64_t m_size = -1;
};

// GObject instance layout, so the base source must come first. The reader and the patch list
// belong to the element and are freed in Finalize.
struct ZkRecordingSrc {
    GstBaseSrc parent;
    zk::IRecordingReader* reader;
    std::vector<zk::SourcePatch>* patches;
};

struct ZkRecordingSrcClass {
    GstBaseSrcClass parent_class;
};

GstStaticPadTemplate kSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

G_DEFINE_TYPE(ZkRecordingSrc, zk_recording_src, GST_TYPE_BASE_SRC)

gboolean Start(GstBaseSrc* base) {
    auto* self = reinterpret_cast<ZkRecordingSrc*>(base);
    // A missing reader and a failed open both post an open-read error on the bus and fail the
    // start.
    if (!self->reader || !self->reader->Open()) {
        GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("cannot open the recording"), (nullptr));
        return FALSE;
    }
    return TRUE;
}

gboolean Stop(GstBaseSrc* base) {
    auto* self = reinterpret_cast<ZkRecordingSrc*>(base);
    if (self->reader) {
        self->reader->Close();
    }
    return TRUE;
}

gboolean GetSize(GstBaseSrc* base, guint64* size) {
    auto* self = reinterpret_cast<ZkRecordingSrc*>(base);
    *size = static_cast<guint64>(self->reader->Size());
    return TRUE;
}

gboolean IsSeekable(GstBaseSrc*) {
    return TRUE;
}

GstFlowReturn Fill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer) {
    auto* self = reinterpret_cast<ZkRecordingSrc*>(base);
    // A request that starts at or past the size ends the stream without reading.
    if (static_cast<int64_t>(offset) >= self->reader->Size()) {
        return GST_FLOW_EOS;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        return GST_FLOW_ERROR;
    }
    const int64_t got = self->reader->Read(offset, map.data, length);
    if (got > 0) {
        // Each patch that overlaps the bytes just read replaces them. For a read of 500 bytes at
        // 1000, a 4-byte patch at 1200 gives from 1200 and to 1204, so its first 4 bytes land at
        // buffer position 200.
        for (const zk::SourcePatch& patch : *self->patches) {
            const uint64_t from = std::max<uint64_t>(offset, patch.offset);
            const uint64_t to = std::min<uint64_t>(offset + static_cast<uint64_t>(got),
                                                   patch.offset + static_cast<uint64_t>(patch.bytes.size()));
            if (from < to) {
                std::memcpy(map.data + (from - offset), patch.bytes.constData() + (from - patch.offset),
                            to - from);
            }
        }
    }
    gst_buffer_unmap(buffer, &map);
    // Unmapped before the error return, so the buffer is left unmapped on every path.
    if (got < 0) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, (nullptr), ("read error at %" G_GUINT64_FORMAT, offset));
        return GST_FLOW_ERROR;
    }
    // Shrinks the buffer to what was read, so a short read near the end gives a short buffer, and
    // 0 bytes ends the stream.
    gst_buffer_resize(buffer, 0, got);
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + static_cast<guint64>(got);
    return got == 0 ? GST_FLOW_EOS : GST_FLOW_OK;
}

void Finalize(GObject* object) {
    auto* self = reinterpret_cast<ZkRecordingSrc*>(object);
    // The reader may still be null if none was ever set; deleting null does nothing.
    delete self->reader;
    delete self->patches;
    G_OBJECT_CLASS(zk_recording_src_parent_class)->finalize(object);
}

void zk_recording_src_class_init(ZkRecordingSrcClass* klass) {
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &kSrcTemplate);
    gst_element_class_set_static_metadata(element, "Recording source", "Source/File",
                                          "Reads a recording from a file or a private partition",
                                          "zkviewer");
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->start = Start;
    base->stop = Stop;
    base->get_size = GetSize;
    base->is_seekable = IsSeekable;
    base->fill = Fill;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void zk_recording_src_init(ZkRecordingSrc* self) {
    self->reader = nullptr;
    // The vector lives on the heap because GObject allocates the instance without running C++
    // constructors, so a vector member would never be constructed.
    self->patches = new std::vector<zk::SourcePatch>;
    // Byte format lets the demuxer pull data from any offset.
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

}  // namespace

namespace zk {

namespace {

std::mutex g_wrapperMutex;
RecordingReaderWrapper g_wrapper;

std::unique_ptr<IRecordingReader> Wrapped(std::unique_ptr<IRecordingReader> reader) {
    std::lock_guard lock(g_wrapperMutex);
    // The wrapper runs with the lock held, so it must not call SetRecordingReaderWrapper itself.
    return g_wrapper ? g_wrapper(std::move(reader)) : std::move(reader);
}

}  // namespace

void SetRecordingReaderWrapper(RecordingReaderWrapper wrapper) {
    std::lock_guard lock(g_wrapperMutex);
    g_wrapper = std::move(wrapper);
}

std::unique_ptr<IRecordingReader> MakeFileReader(const QByteArray& path) {
    return Wrapped(std::make_unique<FileReader>(path));
}

std::unique_ptr<IRecordingReader> MakeKvfsReader(KvFSDevice* device, const QByteArray& path,
                                                 int32_t fileNumber) {
    return Wrapped(std::make_unique<KvfsReader>(device, path, fileNumber));
}

GstElement* MakeRecordingSource(const char* name, std::unique_ptr<IRecordingReader> reader,
                                std::vector<SourcePatch> patches) {
    auto* self = static_cast<ZkRecordingSrc*>(
        g_object_new(zk_recording_src_get_type(), "name", name, nullptr));
    // The element takes ownership of the reader, and Finalize deletes it.
    self->reader = reader.release();
    *self->patches = std::move(patches);
    return GST_ELEMENT(self);
}

}  // namespace zk
