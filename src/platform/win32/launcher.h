#pragma once
// The browser launch through the shell's "open" verb.
#include "platform/launcher.h"

namespace vel::win32 {

class ShellLauncher final : public Launcher {
 public:
  void OpenInBrowser(std::string_view url) override;
};

}  // namespace vel::win32
