#pragma once
// The tray's pictures from the program's resources: the base picture and ImageList1.
#include <windows.h>

#include <string>

#include "platform/win32/handles.h"

namespace vel::win32 {

inline constexpr int kBaseIconSize = 32;
inline constexpr int kStateIconSize = 16;

// The 32x32 base picture (also the program's icon); empty when the module has none.
UniqueIcon LoadBaseIcon(HINSTANCE module);
// ImageList1: 16x16, 32 bits, pictures 0 not installed, 1 running, 2 stopped.
UniqueImageList BuildStateImageList(HINSTANCE module);
// A picture from an .ico file at the given size; empty when it cannot be read.
UniqueIcon LoadIconFile(const std::string& path, int size);

}  // namespace vel::win32
