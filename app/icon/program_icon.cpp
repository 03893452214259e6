// SPDX-License-Identifier: MIT
#include "app/icon/program_icon.h"

#include <QImage>
#include <QPixmap>

#include "app/icon/program_icon_pixels.h"

namespace tansaku {

QIcon ProgramIcon() {
    QIcon icon;
    for (const IconPixels& picture : ProgramIconPixels()) {
        // The image borrows the built-in bytes; the pixmap made from it is a copy.
        const QImage image(picture.bits, picture.width, picture.height, picture.bytesPerLine,
                           static_cast<QImage::Format>(picture.format));
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace tansaku
