#pragma once
#include "platform/registry.h"

namespace vel::win32 {

// HKEY_LOCAL_MACHINE in the 32-bit view, where the 32-bit booking service keeps its key on
// 64-bit Windows too.
class Win32Registry : public Registry {
 public:
  OpenedKey OpenLocalMachine(std::string_view path, RegistryAccess access, bool create_if_missing) override;
};

}  // namespace vel::win32
