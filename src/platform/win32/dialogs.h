#pragma once
#include <windows.h>

#include <functional>

#include "platform/dialogs.h"

namespace vel::win32 {

class Win32Dialogs : public Dialogs {
 public:
  // `owner` gives the window the boxes belong to (may be null before it exists).
  explicit Win32Dialogs(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  void Information(std::string_view text) override;
  bool Confirm(std::string_view text, std::string_view caption) override;
  void Error(std::string_view text) override;
  void Message(std::string_view text, std::string_view caption) override;

 private:
  HWND Owner() const { return owner_ ? owner_() : nullptr; }
  std::function<HWND()> owner_;
};

// The application title as the wide functions take it.
const wchar_t* ApplicationTitleW();

// The information dialog itself; also used by tests that look at it.
void ShowInformationDialog(HWND owner, std::string_view text);

}  // namespace vel::win32
