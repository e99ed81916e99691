#include "main/status_monitor.h"

#include "main/layout.h"
#include "service/contract.h"

namespace vel {

void StatusMonitor::Refresh() {
  CopyStatusRows();
  widgets_.Status().SetPanelText(status_panel::kServiceVersion, settings_.Read(contract::value::kVersion));
}

// Rows are written by their number: a row the operator dragged elsewhere still gets the value
// that belongs to its position.
void StatusMonitor::CopyStatusRows() {
  const auto& rows = MainFormLayout().grid_rows;
  ValueGrid& grid = widgets_.Grid();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].value_name == nullptr) continue;
    grid.SetCell(1, static_cast<int>(i) + 1, settings_.Read(rows[i].value_name));
  }
}

}  // namespace vel
