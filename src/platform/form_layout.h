#pragma once
// The description a window is built from: controls, menu tree, status bar panels, grid.
// Positions and sizes are pixels at 96 dots per inch, relative to the control's page.
#include <span>

namespace vel {

enum class ControlKind { kLabel, kEdit, kButton, kSpeedButton, kGrid, kMemo };

enum class FontLook { kNormal, kBold10, kSmall7 };
enum class ColorLook { kWindowText, kBlack, kGrey };

struct ControlSpec {
  const char* name;
  ControlKind kind;
  int page;
  int left, top, width, height;
  const char* text;
  FontLook font = FontLook::kNormal;
  ColorLook color = ColorLook::kWindowText;
  bool centred = false;
  bool flat = false;  // a thin line instead of the sunken edge
};

// The menu as a flat list in display order; depth 0 is the menu bar. Caption "-" is a separator.
struct MenuSpec {
  int depth;
  const char* name;
  const char* caption;
  bool checks = false;  // shows a check mark, asked for each time its menu opens
};

struct StatusPanelSpec {
  const char* text;
  int width;
  bool centred;
};

struct GridColumnSpec {
  const char* title;
  int width;
};

// A grid row: its fixed name, and the settings value the status monitor shows in it
// (nullptr for a row that is never written).
struct GridRowSpec {
  const char* name;
  const char* value_name;
};

struct FormLayout {
  const char* class_name;
  const char* caption;
  int width, height;  // outer size
  int page_count;
  std::span<const ControlSpec> controls;
  std::span<const MenuSpec> menu;
  std::span<const StatusPanelSpec> status_panels;
  std::span<const GridColumnSpec> grid_columns;
  std::span<const GridRowSpec> grid_rows;  // rows 1.. below the title row
  int grid_row_height;
  int status_bar_height;
  struct {
    int left, top, width, height;
  } progress_bar;
  unsigned timer_interval_ms;
  const char* timer_name;  // the component name its ticks are dispatched under
};

}  // namespace vel
