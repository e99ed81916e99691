#pragma once
// Failures travel as exceptions carrying the text the operator will see.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vel {

// The system's answer to a call that changes something. A refusal for lack of rights
// (ERROR_ACCESS_DENIED) is told apart from any other: the operator can do something about it.
enum class Outcome { kDone, kRefused, kAccessDenied };

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  Failure(const std::string& text, Outcome cause)
      : std::runtime_error(text), for_lack_of_rights_(cause == Outcome::kAccessDenied) {}

  // The system refused the command's work because the panel runs without administrator rights.
  bool ForLackOfRights() const { return for_lack_of_rights_; }

 private:
  bool for_lack_of_rights_ = false;
};

// Follows, on a line of its own, the message of a command refused for lack of rights.
inline constexpr std::string_view kAdministratorRightsLine =
    "Команда требует прав администратора: выйдите из панели («Выход») и запустите её снова через «Запуск от имени "
    "администратора».";

// `message` as shown, then kAdministratorRightsLine on the next line.
inline std::string WithAdministratorRightsLine(std::string_view message) {
  std::string text(message);
  text += "\r\n";
  text += kAdministratorRightsLine;
  return text;
}

// Thrown to end a command without any message.
struct SilentAbort {};

// Puts `arg` in place of the single "%s" of a failure pattern.
inline std::string FormatWithArg(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

}  // namespace vel
