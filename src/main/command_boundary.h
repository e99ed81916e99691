#pragma once
// The one place where a command's failure becomes the error box.
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/failure.h"

namespace vel {

// Exceptions that are not the program's own failures reach the operator as these.
inline constexpr std::string_view kOutOfMemoryText = "Недостаточно памяти.";
inline constexpr std::string_view kInternalFaultPrefix = "Внутренняя ошибка программы: ";
inline constexpr std::string_view kUnknownFaultText = "Неизвестная ошибка.";

// The failure text as shown: a final character above "." in byte order gets a "." appended.
std::string FailureDisplayText(std::string_view text);

class CommandBoundary {
 public:
  explicit CommandBoundary(Dialogs& dialogs) : dialogs_(dialogs) {}

  // Runs a command to its end; a failure is shown and swallowed, a silent abort only swallowed.
  // Any other exception ends the command too: std::bad_alloc as kOutOfMemoryText, another
  // std::exception as kInternalFaultPrefix and its text, anything else as kUnknownFaultText.
  // A failure for lack of rights is followed by kAdministratorRightsLine.
  // Returns false when the command failed.
  bool Run(const std::function<void()>& command) noexcept;
  // For failures caught elsewhere (inside a window procedure) by their text.
  void Show(std::string_view raw_text) noexcept;

 private:
  void ShowFailure(const Failure& failure) noexcept;
  void ShowOnce(std::string_view shown_text) noexcept;

  Dialogs& dialogs_;
  // Texts whose box is open right now: a failure that recurs at every timer tick while its box
  // is still open is not stacked again.
  std::set<std::string> open_boxes_;
};

}  // namespace vel
