/*
 * Tells a dialog box of another process apart by its controls and by how its icon looks on the
 * screen. FindStaticOf walks the box's children for the first static control of the wanted kind,
 * either a text label or an icon picture. BoxText asks that label for its text by message.
 * BoxIconOf copies the icon control's screen pixels, draws the system error icon at the same size
 * over the background it saw, and compares the two with Alike. Canvas supplies the memory bitmap
 * that both pictures are read from.
 */
#include "dialog_boxes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/win32/handles.h"

namespace vel::e2e {
namespace {

// Each cross-process message waits at most this long, and SMTO_ABORTIFHUNG gives up sooner if the
// box's thread is hung.
constexpr UINT kAnswerTimeoutMs = 5000;
// A channel may differ this much (blending, rounding) and still count as the same pixel.
constexpr int kChannelTolerance = 40;

using UniqueDc = win32::Unique<HDC, &DeleteDC>;
using UniqueBitmap = win32::Unique<HBITMAP, &win32::DeleteGdiObject>;

bool IsStatic(HWND child) {
  wchar_t class_name[32] = {};
  GetClassNameW(child, class_name, 32);
  return lstrcmpiW(class_name, L"Static") == 0;
}

bool IsPicture(HWND child) { return (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON; }

struct Found {
  bool picture;
  HWND window = nullptr;
};

// Returning FALSE stops EnumChildWindows, so the first matching child in enumeration order wins; a
// hidden text label still counts.
BOOL CALLBACK FindStatic(HWND child, LPARAM found_pointer) {
  auto& found = *reinterpret_cast<Found*>(found_pointer);
  if (!IsStatic(child) || IsPicture(child) != found.picture) return TRUE;
  // A message box without an icon keeps its icon control, hidden.
  if (found.picture && !IsWindowVisible(child)) return TRUE;
  found.window = child;
  return FALSE;
}

// Null when no child matches.
HWND FindStaticOf(HWND box, bool picture) {
  Found found{picture};
  EnumChildWindows(box, FindStatic, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// A 32-bit top-down picture of `width` x `height` selected into a memory DC.
class Canvas {
 public:
  // The negative height makes the bitmap top-down, so the first value from Pixels is the top-left
  // pixel; if the DC or the section fails, bits_ stays null and the canvas tests false.
  Canvas(int width, int height) : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
    if (bitmap_) SelectObject(dc_.get(), bitmap_.get());
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  explicit operator bool() const { return bits_ != nullptr; }
  HDC dc() const { return dc_.get(); }
  std::vector<std::uint32_t> Pixels() const {
    // Makes pending GDI drawing reach the bits before they are copied; a 32 x 32 canvas yields
    // 1024 values.
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits_);
    return {first, first + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)};
  }

 private:
  int width_;
  int height_;
  UniqueBitmap bitmap_;
  UniqueDc dc_;  // after the bitmap, so that it lets go of the bitmap before the bitmap goes
  void* bits_ = nullptr;
};

// The area is in screen coordinates; nullopt when the bitmap cannot be made or BitBlt fails.
std::optional<std::vector<std::uint32_t>> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  Canvas canvas(width, height);
  if (!canvas) return std::nullopt;
  HDC screen = GetDC(nullptr);
  const BOOL copied = BitBlt(canvas.dc(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  if (!copied) return std::nullopt;
  return canvas.Pixels();
}

// The icon as the static control paints it: its background, then the icon stretched to the control.
std::optional<std::vector<std::uint32_t>> DrawnIcon(HICON icon, int width, int height, std::uint32_t background) {
  Canvas canvas(width, height);
  if (!canvas) return std::nullopt;
  // A 32-bit bitmap pixel read as one value is 0x00RRGGBB, so red comes from bits 16 to 23;
  // 0x00F0F0F0 gives RGB(240, 240, 240).
  const win32::UniqueBrush brush(
      CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF)));
  const RECT all{0, 0, width, height};
  FillRect(canvas.dc(), &all, brush.get());
  if (!DrawIconEx(canvas.dc(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL)) return std::nullopt;
  return canvas.Pixels();
}

bool SamePixel(std::uint32_t a, std::uint32_t b) {
  // Only blue, green and red are compared, and the top byte is ignored; red 0xFF against 0xD8
  // differs by 39 and still counts as the same.
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kChannelTolerance)
      return false;
  }
  return true;
}

// Nine in ten pixels alike, and the icon itself (not only its background) among them.
bool Alike(const std::vector<std::uint32_t>& seen, const std::vector<std::uint32_t>& expected) {
  if (seen.size() != expected.size() || seen.empty()) return false;
  std::size_t different = 0, drawn = 0, drawn_alike = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const bool same = SamePixel(seen[i], expected[i]);
    if (!same) ++different;
    // A drawn pixel is one that differs from the expected picture's top-left pixel, which is the
    // background fill there.
    if (!SamePixel(expected[i], expected[0])) {
      ++drawn;
      if (same) ++drawn_alike;
    }
  }
  // With 1024 pixels, at most 102 may differ overall, and of 400 drawn pixels at least 360 must
  // match.
  return different * 10 < seen.size() && drawn > 0 && drawn_alike * 10 >= drawn * 9;
}

}  // namespace

// Empty when the box has no text label or the label does not answer in time.
std::wstring BoxText(HWND box) {
  HWND label = FindStaticOf(box, false);
  if (!label) return {};
  // WM_GETTEXT, since GetWindowText does not ask a window of another process for its text.
  wchar_t text[4096] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(label, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                           &copied)) {
    return {};
  }
  return text;
}

// kNone when no visible icon control exists or it holds no icon; kOther when its rectangle is
// empty, the screen cannot be read, or the pixels do not match.
BoxIcon BoxIconOf(HWND box) {
  HWND picture = FindStaticOf(box, true);
  if (!picture) return BoxIcon::kNone;
  DWORD_PTR icon = 0;
  if (!SendMessageTimeoutW(picture, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &icon) || icon == 0) {
    return BoxIcon::kNone;
  }
  RECT area{};
  GetWindowRect(picture, &area);
  if (area.right <= area.left || area.bottom <= area.top) return BoxIcon::kOther;
  const auto seen = ScreenPixels(area);
  if (!seen) return BoxIcon::kOther;
  // The first seen pixel serves as the background, so the stop icon is drawn over the same colour
  // that surrounds the box's icon.
  const auto stop =
      DrawnIcon(LoadIconW(nullptr, IDI_ERROR), area.right - area.left, area.bottom - area.top, seen->front());
  return stop && Alike(*seen, *stop) ? BoxIcon::kStop : BoxIcon::kOther;
}

const wchar_t* BoxIconName(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kNone:
      return L"no icon";
    case BoxIcon::kStop:
      return L"the stop icon";
    case BoxIcon::kOther:
      return L"an icon that is not the stop icon";
  }
  // Reached only for a value outside the three enumerators.
  return L"?";
}

}  // namespace vel::e2e
