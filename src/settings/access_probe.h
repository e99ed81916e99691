#pragma once
// Start-up check that the settings key can really be written and read back.
#include <cstdint>
#include <functional>

#include "platform/dialogs.h"
#include "settings/settings_key.h"

namespace vel {

inline constexpr std::uint32_t kAccessProbeMaximum = 1410065407;

// Draws the probe number: 0..kAccessProbeMaximum, seeded from the clock.
std::uint32_t DrawAccessProbeNumber();

// Writes `test`, reads it back and warns on a mismatch. A failed write propagates.
void RunAccessProbe(SettingsKey& settings, Dialogs& dialogs,
                    const std::function<std::uint32_t()>& draw = DrawAccessProbeNumber);

}  // namespace vel
