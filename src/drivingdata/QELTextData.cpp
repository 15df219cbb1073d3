#include "drivingdata/QELTextData.h"


#include <cstdlib>
#include <cmath>
#include <cstring>

namespace zk {

namespace {

constexpr size_t kRecordSize = 1024;

// atoi on the two characters at p, as the recorder's own parser reads them.
int Pair(const char* p) {
    const char two[3] = {p[0], p[1], '\0'};
    return std::atoi(two);
}

constexpr float kMaxSpeedKmh = 1000.0f;  // far above any car, far below garbage

int Word(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

}  // namespace

bool CQELGPSData::Parse(const char* text, uint32_t stampMs) {
    stamp = stampMs;
    // Zero padding past the text, so pairs read near its end stay inside the copy.
    char copy[kRecordSize + 8] = {};
    std::strncpy(copy, text, kRecordSize - 1);

    const char* token = copy;
    while (*token == ',') {
        ++token;  // the first token starts after any leading commas
    }
    for (int index = 1; index <= 9; ++index) {
        const char* comma = std::strchr(token, ',');
        if (!comma) {
            return false;
        }
        token = comma + 1;
        switch (index) {
        case 1:
            hour = Pair(token) + 9;
            minute = Pair(token + 2);
            second = Pair(token + 4);
            break;
        case 2:
            valid = token[0] == 'A' ? 1 : 0;
            break;
        case 3:
            latitude = std::atof(token);
            break;
        case 4:
            if (token[0] != 'N') {
                latitude = -latitude;
            }
            break;
        case 5:
            longitude = std::atof(token);
            break;
        case 6:
            if (token[0] != 'E') {
                longitude = -longitude;
            }
            break;
        case 7:
            speed = static_cast<float>(std::atof(token) * 1.852);
            break;
        case 8:
            course = static_cast<float>(std::atof(token));
            break;
        case 9:
            day = Pair(token);
            month = Pair(token + 2);
            year = Pair(token + 4);
            break;
        }
    }
    // A fix whose numbers are garbage (not finite, or outside the earth) is not valid, and no
    // infinity or NaN is kept for the map and the labels to show.
    auto inRange = [](double value, double limit) {
        return std::isfinite(value) && std::fabs(value) <= limit &&
               std::fmod(std::fabs(value), 100.0) < 60.0;  // ddmm.mmmm: minutes below 60
    };
    const bool sane = inRange(latitude, 9000.0) && inRange(longitude, 18000.0) &&
                      std::isfinite(speed) && speed >= 0.0f && speed <= kMaxSpeedKmh &&
                      std::isfinite(course);
    if (!sane) {
        valid = 0;
        latitude = std::isfinite(latitude) ? latitude : 0.0;
        longitude = std::isfinite(longitude) ? longitude : 0.0;
        speed = std::isfinite(speed) ? speed : 0.0f;
        course = std::isfinite(course) ? course : 0.0f;
    }
    return true;
}

void CQELTextData::ParseRecord(const uint8_t* buffer, uint32_t stamp, uint32_t length) {
    if (length == 0) {
        return;
    }
    switch (buffer[0]) {
    case 'M':
        if (length < 4) {
            break;  // "M" and three axis bytes
        }
        m_gsensor.push_back({buffer[1] - 128, buffer[2] - 128, buffer[3] - 128, 0, stamp});
        break;
    case 'S':
        if (length < 8) {
            break;  // "S", the resolution and three 16-bit axes
        }
        if (buffer[1] == 8) {
            m_gsensor.push_back({(Word(buffer + 2) & 0xFF) - 128, (Word(buffer + 4) & 0xFF) - 128,
                                 (Word(buffer + 6) & 0xFF) - 128, 1, stamp});
        } else if (buffer[1] == 10) {
            m_gsensor.push_back({512 - (Word(buffer + 2) & 0x3FF), 512 - (Word(buffer + 4) & 0x3FF),
                                 512 - (Word(buffer + 6) & 0x3FF), 2, stamp});
        } else {
            // An unknown resolution: a zero sample on the 8-bit scale, stamped 0.
            m_gsensor.push_back({0, 0, 0, 1, 0});
        }
        break;
    case 'G': {
        CQELGPSData fix;
        fix.Parse(reinterpret_cast<const char*>(buffer), stamp);
        m_gps.push_back(fix);
        break;
    }
    default:
        break;
    }
}

void CQELTextData::Clear() {
    m_gps.clear();
    m_gsensor.clear();
}

const CQELGPSData* CQELTextData::FindFix(uint64_t positionMs) const {
    for (const CQELGPSData& fix : m_gps) {
        if (fix.stamp > positionMs) {
            return &fix;
        }
    }
    return nullptr;
}

double DecimalDegrees(double degreesMinutes) {
    const double d = degreesMinutes * 0.01;
    const double whole = std::trunc(d);
    return whole + (d - whole) * 100.0 / 60.0;
}

void LoadDrivingData(IDrivingRecordSource& source, CQELTextData& data) {
    data.Clear();
    for (;;) {
        uint8_t buffer[kRecordSize] = {};
        uint32_t length = kRecordSize;
        uint32_t stamp = 0;
        if (!source.NextRecord(buffer, &length, &stamp)) {
            break;
        }
        data.ParseRecord(buffer, stamp, length);
    }
}

}  // namespace zk
