#pragma once

#include <QImage>

#include <vector>

namespace skin {

struct Picture {
    int id;
    QImage image;
};

// Every picture of the skin, drawn from one colour theme.
std::vector<Picture> AllPictures();

}  // namespace skin
