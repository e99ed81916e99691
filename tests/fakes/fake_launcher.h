#pragma once
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace vel::fakes {

class FakeLauncher : public Launcher {
 public:
  std::vector<std::string> opened;
  void OpenInBrowser(std::string_view url) override { opened.emplace_back(url); }
};

}  // namespace vel::fakes
