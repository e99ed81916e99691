#pragma once
// The support report's questions to Windows: RtlGetVersion, the administrators' group in the
// process's token, GetFileAttributesExW, and the clipboard.
#include <windows.h>

#include <functional>

#include "platform/workstation.h"

namespace vel::win32 {

class SystemWorkstation final : public Workstation {
 public:
  // `owner`: the window the clipboard is opened for.
  explicit SystemWorkstation(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  LocalDateTime Now() override;
  std::string WindowsVersion() override;
  bool RunsAsAdministrator() override;
  FileFacts FileFactsOf(std::string_view path) override;
  bool PutOnClipboard(std::string_view text) override;

 private:
  std::function<HWND()> owner_;
};

}  // namespace vel::win32
