// The pictures in the program's resources: sizes, depth, and what each shows where.
#include "platform/win32/tray_pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel::win32 {
namespace {

// Channels widened to int, so range checks and stream output show numbers rather than characters.
struct Pixel {
  int r, g, b, a;
};

// The colour bitmap of an icon as top-down 32-bit pixels.
std::vector<Pixel> Pixels(HICON icon, int size) {
  ICONINFO info{};
  // GetIconInfo hands back new colour and mask bitmaps; both are deleted below, so no call leaves
  // a bitmap behind.
  EXPECT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, size);
  EXPECT_EQ(bm.bmHeight, size);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = size;
  // A negative height asks GetDIBits for top-down rows, so index y * size + x is row y counted
  // from the top.
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<RGBQUAD> raw(static_cast<std::size_t>(size * size));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, size, raw.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  std::vector<Pixel> out;
  // rgbReserved carries the alpha of the 32-bit bitmap, which every check below relies on.
  for (const RGBQUAD& q : raw) out.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved});
  return out;
}

TEST(TrayPictures, BaseIsARedPlusInARingOnAClearGround) {
  const UniqueIcon icon = LoadBaseIcon(GetModuleHandleW(nullptr));
  ASSERT_TRUE(icon);
  const std::vector<Pixel> px = Pixels(icon.get(), 32);
  ASSERT_EQ(px.size(), 32u * 32u);
  // For example, (16, 2) reads index 2 * 32 + 16 = 80.
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * 32 + x)]; };
  struct Row {
    const char* name;
    int x, y;
    bool red;
  };
  const Row rows[] = {{"corner", 0, 0, false},
                      {"centre of the plus", 16, 16, true},
                      {"ring, top", 16, 2, true},
                      {"ring, left", 2, 16, true},
                      {"between plus and ring", 9, 9, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Pixel p = at(row.x, row.y);
    // Red means opaque with a high red and a low green. A clear pixel only needs alpha 0, whatever
    // its colour.
    if (row.red) {
      EXPECT_EQ(p.a, 255);
      EXPECT_GT(p.r, 180);
      EXPECT_LT(p.g, 80);
    } else {
      EXPECT_EQ(p.a, 0);
    }
  }
}

TEST(TrayPictures, StateListHoldsThreeFacesOnTheirGrounds) {
  const UniqueImageList list = BuildStateImageList(GetModuleHandleW(nullptr));
  ASSERT_TRUE(list);
  EXPECT_EQ(ImageList_GetImageCount(list.get()), 3);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list.get(), &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  struct Row {
    const char* name;
    Pixel ground_min, ground_max;  // near the corner, inside the border
  };
  // Row i describes image i of the list, so the order must match 0, 1, 2.
  const Row rows[] = {{"0 not installed: pale yellow", {230, 230, 150, 255}, {255, 255, 220, 255}},
                      {"1 running: green", {0, 130, 0, 255}, {90, 200, 110, 255}},
                      {"2 stopped: red", {160, 0, 0, 255}, {230, 70, 70, 255}}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].name);
    const UniqueIcon icon(ImageList_GetIcon(list.get(), i, ILD_NORMAL));
    ASSERT_TRUE(icon);
    // Pixel (1, 1), one step in from the top-left corner, reads the face's ground inside its
    // border.
    const Pixel p = Pixels(icon.get(), 16)[1 * 16 + 1];
    const Pixel lo = rows[i].ground_min, hi = rows[i].ground_max;
    // Both bounds are inclusive for every channel; the stream output shows the actual colour when
    // the check fails.
    EXPECT_TRUE(p.r >= lo.r && p.r <= hi.r && p.g >= lo.g && p.g <= hi.g && p.b >= lo.b && p.b <= hi.b)
        << p.r << "," << p.g << "," << p.b;
    EXPECT_EQ(p.a, 255);
  }
}

}  // namespace
}  // namespace vel::win32
