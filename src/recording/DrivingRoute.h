#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <vector>

namespace zk {

enum class GSensorFormat { None, M, S8, S10 };

// What the simulated recorder writes beside its pictures: GPS fixes at 1 Hz along a drive and
// G-sensor samples with one shock.
struct DrivingOptions {
    int durationMs = 10000;
    QDateTime startLocal;          // the recorder's clock (Korean time); GPS sends UTC
    bool gps = true;
    double originLat = 37.5665;    // signed degrees: the sign gives the hemisphere
    double originLon = 126.9780;
    GSensorFormat gsensor = GSensorFormat::M;
    int gsensorHz = 10;
    int shockAtMs = -1;            // -1: at 60 % of the recording
};

struct TextRecord {
    uint32_t stampMs = 0;
    QByteArray bytes;
};

// Units of one g in the 8-bit and 10-bit sample forms.
inline constexpr int kGUnits8 = 64;
inline constexpr int kGUnits10 = 256;

// All records of a recording, in stamp order (a GPS fix before the samples of its millisecond).
// The drive waits, pulls away, cruises, turns and brakes in a 60-second cycle; the first two
// fixes have no satellite lock ("V").
std::vector<TextRecord> SimulateDrivingRecords(const DrivingOptions& options);

// One "G" record: G,hhmmss,S,ddmm.mmmm,H,dddmm.mmmm,H,knots,course,ddmmyy.
QByteArray FormatGpsRecord(const QDateTime& utc, bool valid, double lat, double lon,
                           double knots, double course);

// One G-sensor record of the given form; values are clamped to what the form can carry.
QByteArray FormatGSensorRecord(GSensorFormat format, int x, int y, int z);

}  // namespace zk
