#pragma once

#include <gst/gst.h>

#include <memory>
#include <utility>

namespace zk {

// Owns one reference to a GstObject (element, pad, bus): no leak and no double unref on any
// path of a teardown.
template <typename T>
class GstRef {
public:
    GstRef() = default;
    explicit GstRef(T* object) : m_object(object) {}
    GstRef(const GstRef&) = delete;
    GstRef& operator=(const GstRef&) = delete;
    GstRef(GstRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GstRef& operator=(GstRef&& other) noexcept {
        reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    ~GstRef() { reset(); }

    void reset(T* object = nullptr) {
        if (m_object) {
            gst_object_unref(m_object);
        }
        m_object = object;
    }
    T* get() const { return m_object; }
    T* release() { return std::exchange(m_object, nullptr); }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// Takes over a new object, sinking its floating reference (elements, bins, pads just made).
template <typename T>
GstRef<T> Adopt(T* object) {
    return GstRef<T>(object ? static_cast<T*>(gst_object_ref_sink(object)) : nullptr);
}

// An element's static pad, released with the holder.
inline GstRef<GstPad> StaticPad(GstElement* element, const char* name) {
    return GstRef<GstPad>(element ? gst_element_get_static_pad(element, name) : nullptr);
}

// Owns one reference to caps.
struct GstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
using GstCapsRef = std::unique_ptr<GstCaps, GstCapsUnref>;

// Owns one reference to a sample.
struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using GstSampleRef = std::unique_ptr<GstSample, GstSampleUnref>;

// Owns one reference to a buffer.
struct GstBufferUnref {
    void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
using GstBufferRef = std::unique_ptr<GstBuffer, GstBufferUnref>;

}  // namespace zk
