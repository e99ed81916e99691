/*
 * Writes a clock-seeded random number to the probe value and reads it back, warning the operator
 * when the text read differs from the text written.
 */
#include "settings/access_probe.h"

#include <string>

#include "platform/random.h"
#include "settings/value_names.h"

namespace vel {

std::uint32_t DrawAccessProbeNumber() { return DrawClockSeeded(kAccessProbeMaximum + 1); }

void RunAccessProbe(SettingsKey& settings, Dialogs& dialogs, const std::function<std::uint32_t()>& draw) {
  const std::string written = std::to_string(draw());
  settings.Write(settings::value::kAccessProbe, written);
  if (settings.Read(settings::value::kAccessProbe) != written) {
    dialogs.Information("Внимание, нет доступа к реесту\rВозможны проблемы в работе!");
  }
}

}  // namespace vel
