#pragma once
// The boxes the panel shows. Every call is modal and returns when the operator answers.
#include <string_view>

namespace vel {

// Captions the boxes and names the tray icon and its balloons.
inline constexpr const char* kApplicationTitle = "Запись на прием";

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The information dialog: centred, captioned with the application title, no icon, one OK.
  virtual void Information(std::string_view text) = 0;
  // OK/Cancel system box without icon; true for OK.
  virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
  // The default failure display: stop icon, application title, one OK.
  virtual void Error(std::string_view text) = 0;
  // A plain OK box owned by the main window with a caption of its own.
  virtual void Message(std::string_view text, std::string_view caption) = 0;
};

}  // namespace vel
