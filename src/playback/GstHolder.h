#pragma once

#include <gst/gst.h>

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

}  // namespace zk
