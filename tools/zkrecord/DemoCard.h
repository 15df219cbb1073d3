#pragma once

#include "Recorder.h"

#include <QString>

// What `zkrecord card` makes: the folder that stands for the card's FAT partition and,
// optionally, a card image with a private partition.
struct CardOptions {
    QString folder;
    QString kvfsImage;     // empty: no image
    int imageSizeMB = 512;
    int count = 6;         // recordings, taken in turn as NORMAL, EVENT, PARKING
    bool fatRecordings = false;  // with an image: recordings also in the folder
    QDateTime firstStart;  // local time of the first recording
    RecordOptions recording;
};

// Returns 0, or prints what failed and returns non-zero.
int MakeDemoCard(const CardOptions& options);
