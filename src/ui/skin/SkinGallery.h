#pragma once

#include <QImage>
#include <QString>

namespace zk {

// Every skinned button in each of its states, the sliders and the labels, drawn by the real
// controls on the main window's background, so the artwork can be reviewed at a glance.
QImage RenderSkinGallery();
bool SaveSkinGallery(const QString& path);

}  // namespace zk
