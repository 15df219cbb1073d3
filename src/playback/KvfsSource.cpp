/*
 * Defines a GstBaseSrc subclass that reads one KvFS file by byte offset. MakeKvfsSource creates
 * the element and stores the device, path and file number. The base class then calls Start to open
 * the file and learn its size, Fill for each range it pulls, and Stop to close it. The handle and
 * size live in the instance between those calls. The instance owns the path string, which Finalize
 * frees.
 */
#include "playback/KvfsSource.h"

#include "kvfs_system.h"

#include <gst/base/gstbasesrc.h>

#include <string>

namespace {

// parent must stay first, because every callback casts the base pointer straight to this struct. A
// handle below 1 means no file is open.
struct ZkKvfsSrc {
    GstBaseSrc parent;
    KvFSDevice* device;
    // Held by pointer because GObject zero-fills the instance and runs no C++ constructor. It is
    // made in init and deleted in Finalize.
    std::string* path;
    int32_t fileNumber;
    int handle;
    int64_t size;
};

struct ZkKvfsSrcClass {
    GstBaseSrcClass parent_class;
};

GstStaticPadTemplate kSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

G_DEFINE_TYPE(ZkKvfsSrc, zk_kvfs_src, GST_TYPE_BASE_SRC)

gboolean Start(GstBaseSrc* base) {
    auto* self = reinterpret_cast<ZkKvfsSrc*>(base);
    self->handle = ZK_KvFS_File_Open(self->device, self->path->c_str(), "r", 0, 0, self->fileNumber);
    // Open results below 1 are failures.
    if (self->handle < 1) {
        GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("cannot open %s", self->path->c_str()), (nullptr));
        return FALSE;
    }
    self->size = ZK_KvFS_File_Size(self->device, self->handle);
    // A negative size also fails the start.
    return self->size >= 0;
}

gboolean Stop(GstBaseSrc* base) {
    auto* self = reinterpret_cast<ZkKvfsSrc*>(base);
    if (self->handle >= 1) {
        ZK_KvFS_File_Close(self->device, self->handle);
        self->handle = 0;
    }
    return TRUE;
}

gboolean GetSize(GstBaseSrc* base, guint64* size) {
    auto* self = reinterpret_cast<ZkKvfsSrc*>(base);
    *size = static_cast<guint64>(self->size);
    return TRUE;
}

gboolean IsSeekable(GstBaseSrc*) {
    return TRUE;
}

GstFlowReturn Fill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer) {
    auto* self = reinterpret_cast<ZkKvfsSrc*>(base);
    // Reads at or past the end give end of stream before the buffer is mapped.
    if (static_cast<int64_t>(offset) >= self->size) {
        return GST_FLOW_EOS;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        return GST_FLOW_ERROR;
    }
    int64_t got;
    {
            got = ZK_KvFS_File_ReadAt(self->device, self->handle, offset, map.data, length);
    }
    gst_buffer_unmap(buffer, &map);
    if (got < 0) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, (nullptr), ("read error %" G_GINT64_FORMAT, got));
        return GST_FLOW_ERROR;
    }
    // A short read shrinks the buffer to what arrived. For example, 4096 bytes asked at size - 100
    // give a 100-byte buffer whose OFFSET_END is offset + 100.
    gst_buffer_resize(buffer, 0, got);
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + static_cast<guint64>(got);
    // A read of zero bytes ends the stream.
    return got == 0 ? GST_FLOW_EOS : GST_FLOW_OK;
}

void Finalize(GObject* object) {
    auto* self = reinterpret_cast<ZkKvfsSrc*>(object);
    delete self->path;
    G_OBJECT_CLASS(zk_kvfs_src_parent_class)->finalize(object);
}

void zk_kvfs_src_class_init(ZkKvfsSrcClass* klass) {
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &kSrcTemplate);
    gst_element_class_set_static_metadata(element, "KvFS file source", "Source/File",
                                          "Reads a file of the recorder's private partition",
                                          "zkviewer");
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->start = Start;
    base->stop = Stop;
    base->get_size = GetSize;
    base->is_seekable = IsSeekable;
    base->fill = Fill;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void zk_kvfs_src_init(ZkKvfsSrc* self) {
    self->path = new std::string;
    // Byte format makes the offsets passed to Fill plain file offsets.
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

}  // namespace

namespace zk {

GstElement* MakeKvfsSource(const char* name, KvFSDevice* device, const char* path,
                           int32_t fileNumber) {
    // The name is set as a construction property. The device is only stored, so the caller keeps
    // it alive.
    auto* self = static_cast<ZkKvfsSrc*>(g_object_new(zk_kvfs_src_get_type(), "name", name, nullptr));
    self->device = device;
    *self->path = path;
    self->fileNumber = fileNumber;
    return GST_ELEMENT(self);
}

}  // namespace zk
