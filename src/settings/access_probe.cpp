#include "settings/access_probe.h"

#include <chrono>
#include <random>
#include <string>

#include "service/contract.h"

namespace vel {

std::uint32_t DrawAccessProbeNumber() {
  std::mt19937 generator(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  return std::uniform_int_distribution<std::uint32_t>(0, kAccessProbeMaximum)(generator);
}

void RunAccessProbe(SettingsKey& settings, Dialogs& dialogs, const std::function<std::uint32_t()>& draw) {
  const std::string written = std::to_string(draw());
  settings.Write(contract::value::kAccessProbe, written);
  if (settings.Read(contract::value::kAccessProbe) != written) {
    dialogs.Information("Внимание, нет доступа к реесту\rВозможны проблемы в работе!");
  }
}

}  // namespace vel
