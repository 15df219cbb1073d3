#pragma once

#include <cstdint>
#include <list>

namespace zk {


// One G-sensor sample.
struct GSensorSample {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t kind = 0;   // 0: 8-bit "M"; 1: 8-bit "S"; 2: 10-bit "S"
    uint32_t stamp = 0; // milliseconds from the start of the recording
};

// One GPS fix as the recorder sent it; every field starts at 0.
class CQELGPSData {
public:
    virtual ~CQELGPSData() = default;

    // Fills the fix from "G,hhmmss,S,ddmm.mmmm,H,dddmm.mmmm,H,knots,course,ddmmyy"; false when
    // the text ended before the date (the fields read so far keep their values).
    bool Parse(const char* text, uint32_t stamp);

    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;     // as sent plus 9 (the recorder's clock), not wrapped
    int minute = 0;
    int second = 0;
    int valid = 0;    // 1 for status "A"
    double latitude = 0;   // ddmm.mmmm, negative unless "N"
    double longitude = 0;  // dddmm.mmmm, negative unless "E"
    double speed = 0;      // km/h in single precision
    double course = 0;
    uint32_t stamp = 0;
};

// The driving data of the open recording: G-sensor samples and GPS fixes in arrival order.
// Replaced at every open; read by the map and the G-sensor graphs.
class CQELTextData {
public:
    virtual ~CQELTextData() = default;

    // One record of up to 1024 bytes (zero-padded) with its stamp; length is how many bytes the
    // record really has. A G-sensor record shorter than its layout is not a sample: the padding
    // would read as full scale on every axis.
    void ParseRecord(const uint8_t* buffer, uint32_t stamp, uint32_t length = 1024);
    void Clear();

    // The first fix stamped after the position; null when none is.
    const CQELGPSData* FindFix(uint64_t positionMs) const;

    std::list<GSensorSample> m_gsensor;
    std::list<CQELGPSData> m_gps;
};

// A fix's ddmm.mmmm (latitude) or dddmm.mmmm (longitude), signed, in decimal degrees.
double DecimalDegrees(double degreesMinutes);

// Where a recording's text records come from (the player's parse element, say): each record,
// zero-padded to 1024 bytes, with its stamp and its real length, in order.
class IDrivingRecordSource {
public:
    virtual ~IDrivingRecordSource() = default;
    // False when there is no further record.
    virtual bool NextRecord(uint8_t* buffer, uint32_t* length, uint32_t* stamp) = 0;
};

// Reads every record of the source into data (both lists emptied first).
void LoadDrivingData(IDrivingRecordSource& source, CQELTextData& data);

}  // namespace zk
