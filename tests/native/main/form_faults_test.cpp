// Every platform call of start-up, a refresh and the "Служба" commands failed in turn.
#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "fakes/call_faults.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "main/tform1.h"

namespace vel {
namespace {

constexpr const char* kKey = "Software\\VelServer\\";
constexpr const char* kRegistration = "SYSTEM\\CurrentControlSet\\services\\VizAzozora\\";

// A panel on fresh fakes that share one fault plan.
struct FaultedPanel {
  explicit FaultedPanel(std::size_t fail_at) {
    faults.fail_at = fail_at;
    registry.faults = &faults;
    services.faults = &faults;
    registry.SetString(kKey, "id", "77");
    registry.SetString(kKey, "version", "5");
    registry.SetString(kKey, "log_global", "a\r\nb");
    registry.SetString(kRegistration, "DisplayName", "Запись на прием (служба)");
    // The service follows the last start or stop that reached it.
    services.status_at = [this](std::size_t) {
      for (auto it = services.journal.rbegin(); it != services.journal.rend(); ++it) {
        if (*it == "Start") return testing::Status(service_state::kRunning);
        if (*it == "Control 1") return testing::Status(service_state::kStopped);
      }
      return testing::Status(service_state::kRunning);
    };
  }

  fakes::CallFaults faults;
  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  std::vector<int> images;
  TForm1 form{FormEnvironment{registry, dialogs, widgets, services, launcher, "C:\\vel_client.exe",
                              [] { return 4242u; }, [this](int image) { images.push_back(image); }}};
};

bool IsOurFailureText(const std::string& text) {
  return text.starts_with("Failed to set data for '") || text.starts_with("Failed to get data for '");
}

TEST(FormFaults, EveryFailedCallIsShownAtMostOnceAndThePanelCarriesOn) {
  std::size_t n = 0;
  for (;; ++n) {
    ASSERT_LT(n, 1000u) << "the walk does not end";
    FaultedPanel panel(n);
    panel.form.FormCreate();
    for (const char* command : {"Timer1", "N15", "N4", "N5", "N6"}) panel.form.Dispatch(command);
    if (panel.faults.failed.empty()) break;  // n is past the last call: every call was failed once

    SCOPED_TRACE("call " + std::to_string(n) + ": " + panel.faults.failed.front());
    const std::vector<std::string> errors = panel.dialogs.Texts("error");
    EXPECT_LE(errors.size(), 1u);
    for (const std::string& text : errors) EXPECT_TRUE(IsOurFailureText(text)) << text;
    // No service handle outlives its call; the status monitor keeps at most its manager's.
    EXPECT_EQ(panel.services.open_service_handles, 0);
    EXPECT_LE(panel.services.open_handles, 1);

    // With nothing failing any more, the timer fills the status again.
    panel.faults.fail_at.reset();
    panel.widgets.status.panels.clear();
    panel.widgets.grid.cells[1][1].clear();
    panel.images.clear();
    panel.services.status_at = [](std::size_t) { return testing::Status(service_state::kRunning); };
    panel.form.Dispatch("Timer1");
    EXPECT_EQ(panel.widgets.status.PanelText(1), "Работает");
    EXPECT_EQ(panel.widgets.status.PanelText(3), "5");
    EXPECT_EQ(panel.widgets.grid.cells[1][1], "77");
    EXPECT_EQ(panel.images, std::vector<int>{1});
    EXPECT_EQ(panel.dialogs.Texts("error").size(), errors.size());
  }
  // Start-up alone makes more calls than this; a walk that stopped early proved nothing.
  EXPECT_GT(n, 40u);
  std::cout << "[ walked    ] " << n << " calls\n";
}

TEST(FormFaults, WithoutFailuresTheScenarioShowsNoErrorAndRestarts) {
  FaultedPanel panel(std::numeric_limits<std::size_t>::max());
  panel.form.FormCreate();
  for (const char* command : {"Timer1", "N15", "N4", "N5", "N6"}) panel.form.Dispatch(command);
  EXPECT_TRUE(panel.faults.failed.empty());
  EXPECT_EQ(panel.dialogs.Texts("error"), std::vector<std::string>{});
  EXPECT_EQ(panel.dialogs.Texts("information"), std::vector<std::string>{"Служба перезапущена"});
  EXPECT_EQ(panel.widgets.memo.text, "a\r\nb");
  EXPECT_EQ(panel.widgets.status.PanelText(1), "Работает");
}

}  // namespace
}  // namespace vel
