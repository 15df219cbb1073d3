#pragma once

#include "recording/AviWriter.h"
#include "recording/DrivingRoute.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// One recording as the simulated recorder makes it.
struct RecordOptions {
    int channels = 2;
    double seconds = 10;
    std::vector<QSize> sizes{{1280, 720}, {640, 360}};  // the last size repeats
    int fps = 30;
    QByteArray codec = "H264";  // or "MJPG"
    QString preset = QStringLiteral("ultrafast");  // the H.264 encoder's speed preset
    bool emptyText = false;     // declare the text stream even when no record is written
    enum class Audio { None, Pcm, Aac } audio = Audio::Aac;
    int audioRate = 16000;
    zk::DrivingOptions driving;
    zk::AviDamage damage;   // a power loss while recording
    int cutPercent = -1;    // or: keep this percentage of the finished file
    // Pictures and sound another encoder made, copied as they are instead of encoded here: one
    // H.264 elementary stream (Annex B) per camera, and ADTS AAC for the sound.
    QStringList videoFrom;
    QString audioFrom;
};

// Encodes the cameras and the sound with GStreamer and writes them, with the driving records,
// into one AVI file in the recorder's layout. Returns false with a reason on failure.
bool RecordRecording(const QString& path, const RecordOptions& options, QString* error);

// The background colour of camera n (1-based) in its test picture, as 0xRRGGBB.
uint32_t CameraBackground(int camera);

// Makes GStreamer usable in this process (once).
void InitGStreamer();
