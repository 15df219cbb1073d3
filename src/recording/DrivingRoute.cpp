/*
 * Builds the text records a simulated recorder writes beside its pictures. A route is integrated
 * from a fixed 60-second drive cycle that gives speed and turn rate at any time. GPS fixes are
 * taken from that route once per second and formatted as "G" lines. G-sensor samples come from the
 * same cycle, plus one decaying shock and a repeatable noise. Both kinds go into one vector, which
 * is stably sorted by stamp, so a fix pushed before the sample of its millisecond stays ahead of
 * it.
 */
#include "recording/DrivingRoute.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk {

namespace {

// Approximate metres in one degree of latitude; a degree of longitude is this times cos(latitude).
constexpr double kMetresPerDegree = 111320.0;
constexpr double kKmhPerKnot = 1.852;
// The recorder's clock runs this many hours ahead of UTC, so a start of 09:00 local gives GPS
// times from 00:00 UTC.
constexpr int kRecorderUtcOffsetHours = 9;
constexpr int kCycleMs = 60000;

// Speed in km/h and turn rate in degrees per second at a time of the drive cycle.
struct Motion {
    double speedKmh;
    double turnDegPerS;
};

// The cycle's phases, traced: at t = 8 s speed is (8 - 3) * 5.5 = 27.5 km/h. The cruise swings
// from 55 up to 60 at t = 19 and back to 55. The turn runs 11.25 degrees/s for 8 s, 90 degrees in
// all. Braking falls from 69 at t = 45 to 0 at t = 55.
Motion MotionAt(double tSeconds) {
    // Wraps into the cycle, so 65 s behaves as 5 s.
    const double t = std::fmod(tSeconds, kCycleMs / 1000.0);
    if (t < 3) {
        return {0, 0};  // waiting at a light
    }
    if (t < 13) {
        return {(t - 3) * 5.5, 0};  // pulling away to 55 km/h
    }
    if (t < 25) {
        return {55 + 5 * std::sin((t - 13) / 12 * std::numbers::pi), 0};
    }
    if (t < 33) {
        return {45, 90.0 / 8};  // a right turn
    }
    if (t < 45) {
        return {45 + (t - 33) * 2, -2};  // a long bend to the left
    }
    if (t < 55) {
        return {69 - (t - 45) * 6.9, 0};  // braking
    }
    return {0, 0};
}

// Whole degrees padded to degreeDigits, then decimal minutes padded to 7 characters: 37.5665 gives
// "37" and 33.9900, so "3733.9900", and 5.1234 minutes pads to "05.1234". The sign is dropped; the
// caller writes the hemisphere letter.
QByteArray Coordinate(double degrees, int degreeDigits) {
    const double absolute = std::fabs(degrees);
    const int whole = static_cast<int>(absolute);
    const double minutes = (absolute - whole) * 60.0;
    return QByteArray::number(whole).rightJustified(degreeDigits, '0') +
           QByteArray::number(minutes, 'f', 4).rightJustified(7, '0');
}

int Clamp(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

// A small repeatable noise, so traces look alive and tests see the same bytes every run.
class Noise {
public:
    // A linear congruential step; the bits above 16 are reduced to 0..2*amplitude and shifted to
    // -amplitude..amplitude, so amplitude must not be negative.
    int Next(int amplitude) {
        m_state = m_state * 1103515245u + 12345u;
        const int r = static_cast<int>((m_state >> 16) % (2u * amplitude + 1u));
        return r - amplitude;
    }

private:
    // A fixed seed: each new Noise repeats the same sequence.
    uint32_t m_state = 20120304u;
};

}  // namespace

QByteArray FormatGpsRecord(const QDateTime& utc, bool valid, double lat, double lon,
                           double knots, double course) {
    QByteArray out("G,");
    out += utc.toString(QStringLiteral("HHmmss")).toLatin1();
    out += valid ? ",A," : ",V,";
    out += Coordinate(lat, 2) + (lat < 0 ? ",S," : ",N,");
    out += Coordinate(lon, 3) + (lon < 0 ? ",W," : ",E,");
    out += QByteArray::number(knots, 'f', 2) + ',';
    out += QByteArray::number(course, 'f', 2) + ',';
    out += utc.toString(QStringLiteral("ddMMyy")).toLatin1();
    return out;
}

// Returns an empty array for None.
QByteArray FormatGSensorRecord(GSensorFormat format, int x, int y, int z) {
    QByteArray out;
    switch (format) {
    case GSensorFormat::None:
        break;
    case GSensorFormat::M:
        // Each axis is one byte offset by 128, so -128..127 maps to 0..255 and 64 becomes 192.
        out += 'M';
        for (int v : {x, y, z}) {
            out += static_cast<char>(Clamp(v, -128, 127) + 128);
        }
        break;
    case GSensorFormat::S8:
    case GSensorFormat::S10:
        out += 'S';
        // The second byte is the sample width in bits; each axis follows as a little-endian 16-bit
        // word.
        out += static_cast<char>(format == GSensorFormat::S8 ? 8 : 10);
        for (int v : {x, y, z}) {
            const int word = format == GSensorFormat::S8 ? Clamp(v, -128, 127) + 128
                                                         : 512 - Clamp(v, -511, 512);
            out += static_cast<char>(word & 0xFF);
            out += static_cast<char>(word >> 8);
        }
        break;
    }
    return out;
}

std::vector<TextRecord> SimulateDrivingRecords(const DrivingOptions& options) {
    std::vector<TextRecord> records;
    // The local date and time are read as if they were UTC and then moved back by the offset, so a
    // start before 09:00 falls on the previous UTC day.
    const QDateTime utcStart =
        QDateTime(options.startLocal.date(), options.startLocal.time(), Qt::UTC)
            .addSecs(-kRecorderUtcOffsetHours * 3600);

    // The route, integrated in 100 ms steps; one fix per second.
    if (options.gps) {
        double lat = options.originLat;
        double lon = options.originLon;
        double course = 35.0;
        for (int ms = 0; ms < options.durationMs; ms += 100) {
            const Motion m = MotionAt(ms / 1000.0);
            if (ms % 1000 == 0) {
                // The fixes at 0 and 1000 ms are marked "V" and report zero speed.
                const bool valid = ms >= 2000;
                records.push_back({static_cast<uint32_t>(ms),
                                   FormatGpsRecord(utcStart.addMSecs(ms), valid, lat, lon,
                                                   valid ? m.speedKmh / kKmhPerKnot : 0.0,
                                                   course)});
            }
            // Metres covered in one 100 ms step: 55 km/h is 15.28 m/s, so 1.528 m.
            const double metres = m.speedKmh / 3.6 * 0.1;
            const double rad = course * std::numbers::pi / 180.0;
            lat += metres * std::cos(rad) / kMetresPerDegree;
            // Uses the latitude already moved in this step to scale the longitude change.
            lon += metres * std::sin(rad) /
                   (kMetresPerDegree * std::cos(lat * std::numbers::pi / 180.0));
            // Adding 360 keeps the result positive when the left bend (-2 degrees/s) passes north.
            course = std::fmod(course + m.turnDegPerS * 0.1 + 360.0, 360.0);
        }
    }

    if (options.gsensor != GSensorFormat::None && options.gsensorHz > 0) {
        const int unit = options.gsensor == GSensorFormat::S10 ? kGUnits10 : kGUnits8;
        // Without a given time, the shock falls at 60 % of the duration: 6000 ms of 10000.
        const int shockAt =
            options.shockAtMs >= 0 ? options.shockAtMs : options.durationMs * 6 / 10;
        // The step may be fractional; each stamp is rounded from i * step, so at 3 Hz the stamps
        // are 0, 333, 667, 1000 with no drift.
        const double step = 1000.0 / options.gsensorHz;
        Noise noise;
        for (int i = 0;; ++i) {
            const int ms = static_cast<int>(std::lround(i * step));
            if (ms >= options.durationMs) {
                break;
            }
            const double t = ms / 1000.0;
            const Motion now = MotionAt(t);
            const Motion later = MotionAt(t + 0.5);
            // Lateral: v * turn rate; longitudinal: change of speed; both in g.
            double lateral = now.speedKmh / 3.6 * now.turnDegPerS * std::numbers::pi / 180 / 9.81;
            // Speed change over the next half second, in g: while pulling away, 2.75 km/h in 0.5 s
            // is 1.53 m/s², about 0.16 g. In the turn, lateral is 12.5 m/s times 0.196 rad/s,
            // about 0.25 g.
            double longitudinal = (later.speedKmh - now.speedKmh) / 3.6 / 0.5 / 9.81;
            double vertical = 1.0;
            const double sinceShock = (ms - shockAt) / 1000.0;
            if (sinceShock >= 0 && sinceShock < 1.5) {
                // A ring that decays as e^(-3t) and swings at 25 rad/s, applied only for 1.5 s
                // after the shock.
                const double ring = std::exp(-sinceShock * 3) * std::cos(sinceShock * 25);
                longitudinal += 1.6 * ring;
                lateral += 0.9 * ring;
                vertical += 0.7 * ring;
            }
            // Noise of one fortieth of a g: 1 unit in the 8-bit form, 6 in the 10-bit form.
            const int jitter = std::max(1, unit / 40);
            const int x = static_cast<int>(std::lround(lateral * unit)) + noise.Next(jitter);
            const int y = static_cast<int>(std::lround(longitudinal * unit)) + noise.Next(jitter);
            const int z = static_cast<int>(std::lround(vertical * unit)) + noise.Next(jitter);
            records.push_back(
                {static_cast<uint32_t>(ms), FormatGSensorRecord(options.gsensor, x, y, z)});
        }
    }

    // Stable, so at equal stamps the GPS fix, pushed first, stays before the G-sensor sample.
    std::stable_sort(records.begin(), records.end(),
                     [](const TextRecord& a, const TextRecord& b) { return a.stampMs < b.stampMs; });
    return records;
}

}  // namespace zk
