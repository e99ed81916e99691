#pragma once
// Failures travel as exceptions carrying the text the operator will see.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vel {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown to end a command without any message.
struct SilentAbort {};

// Puts `arg` in place of the single "%s" of a failure pattern.
inline std::string FormatWithArg(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

}  // namespace vel
