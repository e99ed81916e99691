// The record in the shell's wide form: its size and the text limits in characters.
#include "platform/win32/notify_icon_data.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// Concatenates piece times over; with a two-byte UTF-8 letter such as Ж, 127 repeats are 254 bytes
// but only 127 wide characters.
std::string Repeat(const char* piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(NotifyIconData, SizeIsTheVersionWithBalloonFields) {
  const NOTIFYICONDATAW data = ToNotifyIconData({});
  // The size ends exactly at guidItem, so the record carries the fields up to and including
  // dwInfoFlags and none after. The next check shows that dwInfoFlags starts inside it.
  EXPECT_EQ(data.cbSize, static_cast<DWORD>(offsetof(NOTIFYICONDATAW, guidItem)));
  EXPECT_GT(data.cbSize, static_cast<DWORD>(offsetof(NOTIFYICONDATAW, dwInfoFlags)));
}

TEST(NotifyIconData, FieldsAndTexts) {
  tray::NotifyIconRecord r;
  r.hWnd = 0x1234;
  r.uID = 0x1234;
  r.uFlags = 0x17;
  r.uCallbackMessage = 0x401;
  r.hIcon = 0x88;
  // Each text is one short of its field of 128, 256 and 64 wide characters, so each must survive
  // whole, with the terminator taking the last place.
  r.szTip = Repeat("Ж", 127);
  r.szInfo = Repeat("я", 255);
  r.szInfoTitle = Repeat("q", 63);
  r.uTimeout = 4500;
  r.dwInfoFlags = 3;
  const NOTIFYICONDATAW d = ToNotifyIconData(r);
  EXPECT_EQ(d.hWnd, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(d.uID, 0x1234u);
  EXPECT_EQ(d.uFlags, 0x17u);
  EXPECT_EQ(d.uCallbackMessage, 0x401u);
  EXPECT_EQ(d.hIcon, reinterpret_cast<HICON>(0x88));
  EXPECT_EQ(d.uTimeout, 4500u);
  EXPECT_EQ(d.dwInfoFlags, 3u);
  EXPECT_EQ(std::wstring(d.szTip), Widen(r.szTip));
  EXPECT_EQ(std::wstring(d.szInfo), Widen(r.szInfo));
  EXPECT_EQ(std::wstring(d.szInfoTitle), Widen(r.szInfoTitle));
}

TEST(NotifyIconData, TextsTooLongForTheFieldAreCutWithoutHalfAPair) {
  struct Row {
    const char* name;
    std::string tip;
    std::size_t kept;
  };
  const std::string clef = "\xF0\x9D\x84\x9E";  // outside the 16-bit range: two wide units
  const Row rows[] = {
      {"too long", Repeat("Ж", 200), 127},
      {"pair across the end", Repeat("a", 126) + clef, 126},
      {"pair inside", Repeat("a", 125) + clef, 127},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tray::NotifyIconRecord r;
    r.szTip = row.tip;
    const NOTIFYICONDATAW d = ToNotifyIconData(r);
    // Comparing with a prefix of the widened text shows that the cut falls on wide units, not on
    // bytes.
    EXPECT_EQ(std::wstring(d.szTip), Widen(row.tip).substr(0, row.kept));
  }
}

}  // namespace
}  // namespace vel::win32
