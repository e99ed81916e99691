/*
 * Tests RunAccessProbe, which writes a number into the "test" value of a settings key, reads it
 * back, and shows one information box with kWarning only when the text read differs from the
 * decimal written. A failed write ends the probe with a Failure and no box. The number comes from
 * a callable passed in, so each test fixes it, while DrawAccessProbeNumber is only checked to stay
 * at or below kAccessProbeMaximum.
 */
#include "settings/access_probe.h"

#include <gtest/gtest.h>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_registry.h"
#include "platform/failure.h"

namespace vel {
namespace {

constexpr const char* kPath = "Software\\VelServer\\";
constexpr const char* kWarning = "Внимание, нет доступа к реесту\rВозможны проблемы в работе!";

TEST(AccessProbe, WritesTheNumberAsPlainDecimalAndStaysQuietWhenItReadsBack) {
  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  SettingsKey settings(registry, kPath);
  // The range's ends and a middle value each store as plain decimal text, and every later call
  // overwrites the same "test" value.
  for (std::uint32_t n : {0u, 7u, kAccessProbeMaximum}) {
    SCOPED_TRACE(n);
    RunAccessProbe(settings, dialogs, [n] { return n; });
    EXPECT_EQ(registry.keys[kPath]["test"].data, std::to_string(n));
  }
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(AccessProbe, WarnsWhenTheValueReadBackDiffers) {
  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  SettingsKey settings(registry, kPath);
  // Something else (virtualisation, a policy) changes the value behind the panel's back.
  registry.after_write = [&](const std::string& name) { registry.keys[kPath][name].data = "0"; };
  RunAccessProbe(settings, dialogs, [] { return 42u; });
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], (fakes::ShownBox{"information", kWarning, ""}));
}

TEST(AccessProbe, FailedWriteEndsTheProbeWithTheFailure) {
  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  // refused_paths makes the key unopenable, so the write inside the probe throws before any
  // read-back could decide on a box.
  registry.refused_paths.insert(kPath);
  SettingsKey settings(registry, kPath);
  EXPECT_THROW(RunAccessProbe(settings, dialogs, [] { return 1u; }), Failure);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST(AccessProbe, DrawsWithinItsRange) {
  // A hundred draws only sample the range; the check is against the upper bound alone.
  for (int i = 0; i < 100; ++i) EXPECT_LE(DrawAccessProbeNumber(), kAccessProbeMaximum);
}

}  // namespace
}  // namespace vel
