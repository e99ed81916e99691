#pragma once
// The portable notification record in the shell's own wide form, of the version that carries
// the balloon fields (the one before guidItem): the limits stay in characters.
#include <windows.h>
#include <shellapi.h>

#include "platform/tray_shell.h"

namespace vel::win32 {

inline constexpr DWORD kNotifyIconDataSize = NOTIFYICONDATAW_V2_SIZE;

NOTIFYICONDATAW ToNotifyIconData(const tray::NotifyIconRecord& record);

}  // namespace vel::win32
