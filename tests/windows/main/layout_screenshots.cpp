// Pictures of the five pages as the operator sees them, frame included, written as BMP files into
// the working directory (tools/screenshots.sh turns them into PNG). The panel is the real one,
// filled from a settings key with sample values.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "main/layout.h"
#include "platform/win32/registry.h"
#include "real_panel.h"
#include "settings/settings_key.h"
#include "settings/value_names.h"

namespace vel {
namespace {

// Holds a captured image; pixel (x, y) is at index y * width + x.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // top row first, 0x00RRGGBB
};

// What the screen shows inside the window's outer rectangle.
Picture CaptureWindow(HWND window) {
  // The outer rectangle in screen coordinates, so the caption and frame are included. The copy
  // comes from the screen, so anything covering the window would show too.
  RECT r{};
  GetWindowRect(window, &r);
  Picture picture{r.right - r.left, r.bottom - r.top, {}};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, picture.width, picture.height, screen, r.left, r.top, SRCCOPY);
  // Makes sure the BitBlt has finished writing into `bits` before they are copied.
  GdiFlush();
  const auto* source = static_cast<const std::uint32_t*>(bits);
  picture.pixels.assign(source, source + static_cast<std::size_t>(picture.width) * picture.height);
  // The top byte is not a colour. Clearing it lets pixels compare equal to Rgb values and keeps
  // the colour count honest.
  for (auto& pixel : picture.pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

bool WriteBmp(const Picture& picture, const std::string& path) {
  // Each 24-bit row is padded to a multiple of 4 bytes; for example, a width of 5 gives 15 bytes,
  // padded to 16.
  const int row_bytes = (picture.width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  // A positive height declares the rows bottom-up, which is why the loop below starts from the
  // last row.
  BITMAPINFOHEADER header{sizeof(header), picture.width, picture.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // bfType must hold the BMP signature for readers to accept the file.
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(header);
  // The size counts both headers and every padded row.
  file.bfSize = file.bfOffBits + static_cast<DWORD>(row_bytes) * picture.height;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fwrite(&file, sizeof(file), 1, out);
  std::fwrite(&header, sizeof(header), 1, out);
  std::vector<unsigned char> row(static_cast<std::size_t>(row_bytes));
  for (int y = picture.height - 1; y >= 0; --y) {  // BMP rows run bottom up
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t pixel = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      // BMP stores each pixel as blue, green, red; the padding bytes stay zero.
      row[x * 3] = pixel & 0xFF;
      row[x * 3 + 1] = (pixel >> 8) & 0xFF;
      row[x * 3 + 2] = (pixel >> 16) & 0xFF;
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  // The result of fclose is checked, so a write error that surfaces at the final flush is
  // reported.
  return std::fclose(out) == 0;
}

// A COLORREF keeps red in its low byte. This rearranges it to 0x00RRGGBB so it compares with
// captured pixels.
std::uint32_t Rgb(COLORREF colour) { return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour); }

// Writes sample values into the real settings key so every page shows filled fields. Nothing here
// removes them afterwards.
void WriteSampleSettings() {
  win32::Win32Registry registry;
  SettingsKey settings(registry, settings::kKeyPath);
  namespace v = settings::value;
  const std::pair<const char*, const char*> values[] = {
      {v::kClientCode, "1024"},
      {v::kPassword, "секрет"},
      {v::kDatabasePath, "C:\\Polik2013"},
      {v::kProxyHost, "192.168.10.1"},
      {v::kProxyLogin, "registratura"},
      {v::kProxyPassword, "пароль"},
      {v::kProxyPort, "3128"},
      {v::kServicePath, "C:\\VelServer\\vel_service.exe"},
      {v::kRecordCount, "57"},
      {v::kRecordTime, "12.03.2024 11:42:05"},
      {v::kReloadSpecialists, "12.03.2024 06:00:12"},
      {v::kReloadTimetable, "12.03.2024 06:00:31"},
      {v::kReloadPatients, "11.03.2024 23:10:44"},
      {v::kPatientCount, "18342"},
      {v::kQueryTime, "12.03.2024 11:42:05"},
      {v::kQueryIn, "get_rasp"},
      {v::kServiceStart, "12.03.2024 05:59:58"},
      {v::kLogGlobal,
       "12.03.2024 05:59:58 Служба запущена\r\n12.03.2024 06:00:12 Выгрузка специалистов: 23\r\n"
       "12.03.2024 06:00:31 Выгрузка расписания: 1480 интервалов на 14 дней вперёд, "
       "длинная строка журнала переносится по ширине окна\r\n"},
  };
  for (const auto& [name, text] : values) settings.Write(name, text);
}

TEST(LayoutScreenshots, FivePagesWithTheirFrame) {
  // The settings are written before the panel is built.
  WriteSampleSettings();
  testing::RealPanel panel;
  HWND window = panel.window.Handle();
  panel.window.ShowFirstTime();
  // Brought to the front so its caption can be drawn active. Inactive caption colours are accepted
  // below as well.
  SetForegroundWindow(window);
  panel.form.Dispatch("N15");  // fills the log box
  HDC screen = GetDC(nullptr);
  // The vertical density goes into each file name, so pictures taken at different scales do not
  // overwrite one another.
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  const char* names[] = {"status", "authorization", "proxy", "database", "log"};
  for (int page = 0; page < 5; ++page) {
    SCOPED_TRACE(names[page]);
    panel.window.Pages().ShowPage(page);
    // Invalidates the frame and every child and repaints them at once, so the newly shown page is
    // drawn before capturing starts.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The picture is taken once the caption shows on the screen: the frame is drawn.
    const COLORREF captions[] = {GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_GRADIENTACTIVECAPTION),
                                 GetSysColor(COLOR_INACTIVECAPTION), GetSysColor(COLOR_GRADIENTINACTIVECAPTION)};
    Picture picture;
    // Captures again and again while pumping messages, until the caption's middle pixel has a
    // caption colour or 5000 ms have passed.
    const bool framed = panel.PumpUntil(
        [&] {
          picture = CaptureWindow(window);
          // The frame thickness plus half the caption height lands inside the caption bar, below
          // the top border.
          const int y = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
          const int x = picture.width / 2;
          const std::uint32_t middle = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
          for (COLORREF caption : captions) {
            if (middle == Rgb(caption)) return true;
          }
          return false;
        },
        5000);
    EXPECT_TRUE(framed) << "no caption on the screen";
    // More than a blank page: text, fields and lines in several colours.
    const std::set<std::uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    // More than eight distinct colours rules out a blank or half-drawn capture.
    EXPECT_GT(colours.size(), 8u);
    const std::string file = "page" + std::to_string(page) + "_" + names[page] + "_" + std::to_string(dpi) + "dpi.bmp";
    EXPECT_TRUE(WriteBmp(picture, file)) << file;
  }
}

}  // namespace
}  // namespace vel
