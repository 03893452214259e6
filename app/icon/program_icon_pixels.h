// SPDX-License-Identifier: MIT
#pragma once
// The application icon's pictures as the build read them from its PNG files (one per size
// of the icon theme), in the source icon_pixels_gen writes: a QImage of each is
// QImage(bits, width, height, bytesPerLine, QImage::Format(format)).
#include <span>

namespace tansaku {

struct IconPixels {
    int width;
    int height;
    int bytesPerLine;
    int format;  // a QImage::Format
    const unsigned char* bits;
};

std::span<const IconPixels> ProgramIconPixels();

}  // namespace tansaku
