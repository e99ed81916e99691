#include "platform/win32/single_instance.h"

namespace vel::win32 {
namespace {

constexpr const wchar_t* kWindowMark = L"VelClientControlPanel";
constexpr const wchar_t* kShowRequestName = L"VelClientShowPanel";

BOOL CALLBACK FindMarked(HWND window, LPARAM found) {
  if (GetPropW(window, kWindowMark) == nullptr) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

SingleInstance::SingleInstance(const wchar_t* mutex_name) : mutex_(CreateMutexW(nullptr, FALSE, mutex_name)) {
  // Without a mutex nothing can be told; running beats refusing to start.
  if (!mutex_) {
    first_ = true;
    return;
  }
  const DWORD wait = WaitForSingleObject(mutex_.get(), 0);
  first_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

void SingleInstance::MarkPanelWindow(HWND window) { SetPropW(window, kWindowMark, reinterpret_cast<HANDLE>(1)); }

UINT SingleInstance::ShowRequestMessage() {
  static const UINT message = RegisterWindowMessageW(kShowRequestName);
  return message;
}

bool SingleInstance::ShowRunningPanel(DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND panel = nullptr;
    EnumWindows(&FindMarked, reinterpret_cast<LPARAM>(&panel));
    if (panel != nullptr) {
      // The started program may hand the foreground on; the running one asks for it.
      DWORD process = 0;
      GetWindowThreadProcessId(panel, &process);
      AllowSetForegroundWindow(process);
      return PostMessageW(panel, ShowRequestMessage(), 0, 0) != FALSE;
    }
    if (GetTickCount() - start >= timeout_ms) return false;
    Sleep(100);
  }
}

}  // namespace vel::win32
