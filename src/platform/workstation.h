#pragma once
// The computer the panel runs on, as the support report tells of it: the clock, Windows, the
// panel's rights, a program file's size and time, and the clipboard. Every question that the
// system will not answer throws a Failure with its reason, which the report prints in the
// answer's place. Who signed a program is SignatureCheck's question (platform/signature.h).
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "13.12.2026 09:05:01"
std::string DateTimeText(const LocalDateTime& time);

struct FileFacts {
  std::uint64_t size = 0;
  LocalDateTime modified;
};

class Workstation {
 public:
  virtual ~Workstation() = default;
  virtual LocalDateTime Now() = 0;
  // Version, build and bitness of Windows, as one line.
  virtual std::string WindowsVersion() = 0;
  // Whether the panel's process holds administrator rights (elevated, where that applies).
  virtual bool RunsAsAdministrator() = 0;
  virtual FileFacts FileFactsOf(std::string_view path) = 0;
  // Unicode text for any program to paste; false when the clipboard could not be had.
  virtual bool PutOnClipboard(std::string_view text) = 0;
};

}  // namespace vel
