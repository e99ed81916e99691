/*
 * Gives each page test one TForm1 built over the fakes, which are public fields. The form is
 * created only on the first Form() call, so a test can set client and route_table before it. After
 * FormCreate the registry's writes and the shown boxes are cleared, so a test sees only what its
 * own commands cause. Field and Saved read back a widget's text and a value stored under
 * kSettingsKey.
 */
#pragma once
// The main window's commands over the fakes, for the tests of one page's buttons.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_signatures.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "main/tform1.h"

namespace vel::testing {

inline constexpr const char* kSettingsKey = "Software\\VelServer\\";

class PageTest : public ::testing::Test {
 protected:
  // client and route_table are copied into the environment here, so setting them after the first
  // call does not reach the form.
  TForm1& Form() {
    if (!form_) {
      FormEnvironment environment{registry, dialogs, widgets, services, launcher, "C:\\vel_client.exe"};
      environment.client = client;
      environment.route_table = route_table;
      environment.signatures = &signatures;
      form_ = std::make_unique<TForm1>(std::move(environment));
      form_->FormCreate();
      registry.writes.clear();
      dialogs.shown.clear();
    }
    return *form_;
  }
  std::string& Field(const char* name) { return widgets.fields.at(name).text; }
  // The stored text, or nullopt when the value does not exist.
  std::optional<std::string> Saved(const char* name) {
    const auto key = registry.keys.find(kSettingsKey);
    if (key == registry.keys.end()) return std::nullopt;
    const auto value = key->second.find(name);
    if (value == key->second.end()) return std::nullopt;
    return value->second.data;
  }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  vel::testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  fakes::FakeSignatureCheck signatures;
  http::HttpClient* client = nullptr;
  RouteTable* route_table = nullptr;

 private:
  std::unique_ptr<TForm1> form_;
};

}  // namespace vel::testing
