#pragma once
// Fails the n-th platform call (counting from 0). One plan can be shared by several fakes, so
// a walk over n reaches every call a command makes, whichever fake answers it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::fakes {

class CallFaults {
 public:
  std::optional<std::size_t> fail_at;  // no failure when empty
  // The failed call is refused for lack of rights (ERROR_ACCESS_DENIED), where the call can
  // tell why; otherwise for some other reason.
  bool for_lack_of_rights = false;
  std::size_t calls = 0;
  std::vector<std::string> failed;  // the calls that were made to fail, by name

  // Counts the call; true when this is the one to fail.
  bool Fails(std::string_view call) {
    const bool fails = fail_at == calls++;
    if (fails) failed.emplace_back(call);
    return fails;
  }
};

}  // namespace vel::fakes
