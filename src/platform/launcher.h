#pragma once
// Opening a page in the user's default browser. Whether it worked is not reported:
// a link that cannot open fails silently.
#include <string_view>

namespace vel {

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void OpenInBrowser(std::string_view url) = 0;
};

}  // namespace vel
