// The transport of a playback graph: play, pause, stop, positions and seeks, on the window
// thread; none of them waits for the pipeline.
#include "playback/QELPlaybackGraph.h"

#include <algorithm>

namespace zk {

bool CQELPlaybackGraph::Seek(int64_t positionNs, double rate) {
    return gst_element_seek(m_graph.get(), rate, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            GST_SEEK_TYPE_SET, std::max<int64_t>(positionNs, 0), GST_SEEK_TYPE_NONE,
                            GST_CLOCK_TIME_NONE);
}

GraphResult CQELPlaybackGraph::Play() {
    if (!m_ready) {
        return GraphResult::Failed;
    }
    if (m_state != Paused && m_state != Stopped) {
        return GraphResult::WrongState;
    }
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    GetPosition(&position);
    GetDuration(&duration);
    const bool atEnd = m_ended || (duration.count() > 0 && position == duration);
    if (m_rate != 1.0f) {
        m_rate = std::clamp(m_rate, 0.5f, 2.0f);
    }
    // A flushing seek restarts at 0 from the end and applies a new rate. The pipeline goes on
    // to playing once it has prerolled there, without the window waiting for it; until then
    // the position reads as where it restarts.
    if (atEnd || m_rate != m_appliedRate) {
        const int64_t from = atEnd ? 0 : std::chrono::nanoseconds(position).count();
        m_seekSettled = false;
        m_seekTarget = from;
        if (!Seek(from, m_rate)) {
            m_seekTarget = -1;
            return GraphResult::Failed;
        }
        m_appliedRate = m_rate;
    }
    m_ended = false;
    if (gst_element_set_state(m_graph.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return GraphResult::Failed;
    }
    m_state = Running;
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::Pause() {
    if (!m_ready) {
        return GraphResult::Failed;
    }
    if (m_state != Running) {
        return GraphResult::Ok;
    }
    gst_element_set_state(m_graph.get(), GST_STATE_PAUSED);
    m_state = Paused;
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::Stop() {
    if (!m_ready) {
        return GraphResult::Failed;
    }
    if (m_state != Running && m_state != Paused) {
        return GraphResult::WrongState;
    }
    gst_element_set_state(m_graph.get(), GST_STATE_PAUSED);
    m_state = Stopped;
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::GetPosition(std::chrono::milliseconds* position) {
    if (!m_graph || !position) {
        return GraphResult::NoObject;
    }
    const auto inMs = [](int64_t ns) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ns));
    };
    if (m_ended && m_cachedDuration > 0) {
        *position = inMs(m_cachedDuration);  // at the end of the stream
        return GraphResult::Ok;
    }
    const int64_t target = m_seekTarget;
    // A seek still settling reads as its target (asked without waiting). Once the pipeline says
    // it has settled, its own position counts as soon as it can tell one: between the flush and
    // the first picture of the new place it cannot, and would read as 0.
    if (target >= 0 && !m_seekSettled &&
        gst_element_get_state(m_graph.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC) {
        *position = inMs(target);
        return GraphResult::Ok;
    }
    gint64 ns = 0;
    const bool known = gst_element_query_position(m_graph.get(), GST_FORMAT_TIME, &ns) && ns >= 0;
    if (target >= 0) {
        if (!known || (ns == 0 && target > 0)) {
            *position = inMs(target);
            return GraphResult::Ok;
        }
        m_seekTarget = -1;
    }
    if (!known) {
        return GraphResult::Failed;
    }
    *position = inMs(ns);
    return GraphResult::Ok;
}

bool CQELPlaybackGraph::seekPending() {
    std::chrono::milliseconds position{0};
    GetPosition(&position);  // settles the target when the pipeline is done
    return m_seekTarget >= 0;
}

GraphResult CQELPlaybackGraph::GetDuration(std::chrono::milliseconds* duration) {
    if (!m_graph || !duration) {
        return GraphResult::NoObject;
    }
    if (m_cachedDuration != 0) {
        *duration = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(m_cachedDuration));
        return GraphResult::Ok;
    }
    ++m_durationQueries;
    gint64 ns = 0;
    if (!gst_element_query_duration(m_graph.get(), GST_FORMAT_TIME, &ns) || ns <= 0) {
        return GraphResult::Failed;
    }
    m_cachedDuration = ns;
    *duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ns));
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::SetPosition(std::chrono::milliseconds position) {
    if (!m_graph) {
        return GraphResult::NoObject;
    }
    m_ended = false;
    const int64_t ns = std::max<int64_t>(std::chrono::nanoseconds(position).count(), 0);
    // Asked for before the seek goes out: its settling may be reported at once.
    m_seekSettled = false;
    m_seekTarget = ns;
    if (!Seek(ns, m_appliedRate)) {
        m_seekTarget = -1;
        return GraphResult::Failed;
    }
    // The seek settles on the streaming threads (a paused graph prerolls the pictures of the
    // new position and shows them); until then the position read is where the user asked to be.
    return GraphResult::Ok;
}

}  // namespace zk
