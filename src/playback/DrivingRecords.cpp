/*
 * Wraps the playback graph's parse element as a record source and hands it to the general
 * LoadDrivingData, which fills data from the records the source yields.
 */
#include "playback/DrivingRecords.h"

#include "playback/QELPlaybackGraph.h"
#include "playback/StreamParseFilter.h"

namespace zk {

namespace {

// The parse element's text records, one after the other.
class ParsedRecords : public IDrivingRecordSource {
public:
    explicit ParsedRecords(CStreamParseFilter* parse) : m_parse(parse) {}
    bool NextRecord(uint8_t* buffer, uint32_t* length, uint32_t* stamp) override {
        // A null parse element, or any result other than Ok, ends the records.
        return m_parse && m_parse->ReadTextRecord(buffer, length, stamp) == GraphResult::Ok;
    }

private:
    CStreamParseFilter* m_parse;
};

}  // namespace

void LoadDrivingData(CQELPlaybackGraph* graph, CQELTextData& data) {
    ParsedRecords records(graph ? graph->parseFilter() : nullptr);
    // The cast selects the overload taking a record source.
    zk::LoadDrivingData(static_cast<IDrivingRecordSource&>(records), data);
}

}  // namespace zk
