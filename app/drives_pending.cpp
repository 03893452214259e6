// The drive list while app/drives is not in this tree: no drives.
#include "app/drives/drive_list.h"

namespace tansaku {

std::vector<DriveInfo> ReadDrives() { return {}; }

std::u16string DriveListText(const std::vector<DriveInfo>&) { return {}; }

}  // namespace tansaku
