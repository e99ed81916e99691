/*
 * Unique owns one handle together with the function that closes it and the value meaning none, and
 * the aliases below choose those per handle kind. A non-empty handle is closed by reset or by the
 * destructor. Moving passes it on through release, which leaves the source empty, so only the last
 * owner closes it.
 */
#pragma once
// One small owner per Win32 handle kind: closes exactly once, moves, never copies.
#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace vel::win32 {

// Empty defaults to a zero handle.
template <typename Handle, auto Close, Handle Empty = Handle{}>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle handle) : handle_(handle) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : handle_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Unique() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Empty; }
  Handle release() { return std::exchange(handle_, Empty); }
  void reset(Handle handle = Empty) {
    if (handle_ != Empty) Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Empty;
};

// Adapters that give these release calls a void result and the exact handle type.
inline void DeleteGdiObject(HGDIOBJ object) { DeleteObject(object); }
inline void DestroyImageList(HIMAGELIST list) { ImageList_Destroy(list); }

using UniqueHkey = Unique<HKEY, &RegCloseKey>;
using UniqueFont = Unique<HFONT, &DeleteGdiObject>;
using UniqueBrush = Unique<HBRUSH, &DeleteGdiObject>;
using UniqueIcon = Unique<HICON, &DestroyIcon>;
using UniqueMenu = Unique<HMENU, &DestroyMenu>;
using UniqueWindow = Unique<HWND, &DestroyWindow>;
using UniqueScHandle = Unique<SC_HANDLE, &CloseServiceHandle>;
using UniqueHandle = Unique<HANDLE, &CloseHandle>;
using UniqueImageList = Unique<HIMAGELIST, &DestroyImageList>;

}  // namespace vel::win32
