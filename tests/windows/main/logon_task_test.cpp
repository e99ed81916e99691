// "Запускать при входе в Windows" against Wine's real Task Scheduler service (schedsvc).
// Wine stores a task registered from XML and finds it by name with its settings, but it drops
// the trigger, the run level and the action's command, and it never fires a logon task: these
// tests check the registration, never that the panel starts at a logon.
#include <gtest/gtest.h>

#include <windows.h>
#include <taskschd.h>

#include "main/logon_start.h"
#include "platform/failure.h"
#include "platform/win32/com.h"
#include "platform/win32/logon_tasks.h"
#include "platform/win32/unicode.h"
#include "real_panel.h"

namespace vel {
namespace {

constexpr GUID kTaskSchedulerClass = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};
constexpr GUID kTaskServiceInterface = {0x2faba4c7, 0x4da9, 0x4013, {0x96, 0x97, 0x20, 0xcc, 0x3f, 0xd4, 0x0f, 0x85}};
constexpr const char* kProgram = "C:\\Clinic\\vel_client.exe";

void CALLBACK CloseOpenMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

// What the scheduler kept of a task's settings, read through its own interface.
struct KeptSettings {
  std::wstring time_limit;
  VARIANT_BOOL disallow_on_batteries = VARIANT_TRUE;
  VARIANT_BOOL stop_going_on_batteries = VARIANT_TRUE;
};

KeptSettings ReadSettings(const std::string& task_name) {
  win32::ComApartment apartment;
  win32::ComPtr<ITaskService> service;
  EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(kTaskSchedulerClass, nullptr, CLSCTX_INPROC_SERVER, kTaskServiceInterface,
                                            reinterpret_cast<void**>(service.put())));
  VARIANT none;
  VariantInit(&none);
  win32::ComPtr<ITaskFolder> folder;
  win32::ComPtr<IRegisteredTask> task;
  win32::ComPtr<ITaskDefinition> definition;
  win32::ComPtr<ITaskSettings> settings;
  const win32::UniqueBstr root(L"\\");
  const win32::UniqueBstr name(win32::Widen(task_name));
  KeptSettings kept;
  if (!service || FAILED(service->Connect(none, none, none, none)) ||
      FAILED(service->GetFolder(root.get(), folder.put())) || FAILED(folder->GetTask(name.get(), task.put())) ||
      FAILED(task->get_Definition(definition.put())) || FAILED(definition->get_Settings(settings.put()))) {
    ADD_FAILURE() << "the task's settings cannot be read";
    return kept;
  }
  win32::UniqueBstr limit;
  EXPECT_HRESULT_SUCCEEDED(settings->get_ExecutionTimeLimit(limit.put()));
  kept.time_limit = limit.view();
  EXPECT_HRESULT_SUCCEEDED(settings->get_DisallowStartIfOnBatteries(&kept.disallow_on_batteries));
  EXPECT_HRESULT_SUCCEEDED(settings->get_StopIfGoingOnBatteries(&kept.stop_going_on_batteries));
  return kept;
}

class LogonTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name = logon::TaskName(tasks.UserName());
    tasks.Delete(name);  // what an earlier run may have left
  }
  void TearDown() override { tasks.Delete(name); }

  win32::TaskSchedulerLogonTasks tasks;
  std::string name;
};

TEST_F(LogonTaskTest, TheUserIsTheOneThePanelRunsAs) {
  EXPECT_FALSE(tasks.UserName().empty());
  EXPECT_EQ(tasks.UserId().rfind("S-1-5-", 0), 0u) << tasks.UserId();
}

TEST_F(LogonTaskTest, RegisteredFoundWithItsSettingsAndDeleted) {
  ASSERT_EQ(tasks.Find(name).kind, FoundLogonTask::Kind::kAbsent);
  tasks.Register(name, logon::TaskXml(tasks.UserId(), kProgram));

  const FoundLogonTask found = tasks.Find(name);
  // Windows gives the program back; Wine has dropped it.
  if (found.kind == FoundLogonTask::Kind::kProgram) {
    EXPECT_EQ(found.program, kProgram);
  } else {
    EXPECT_EQ(found.kind, FoundLogonTask::Kind::kUnreadable);
  }
  const KeptSettings kept = ReadSettings(name);
  EXPECT_EQ(kept.time_limit, L"PT0S");
  EXPECT_EQ(kept.disallow_on_batteries, VARIANT_FALSE);
  EXPECT_EQ(kept.stop_going_on_batteries, VARIANT_FALSE);

  // Registered again it replaces the task of that name.
  tasks.Register(name, logon::TaskXml(tasks.UserId(), kProgram));
  EXPECT_NE(tasks.Find(name).kind, FoundLogonTask::Kind::kAbsent);

  tasks.Delete(name);
  EXPECT_EQ(tasks.Find(name).kind, FoundLogonTask::Kind::kAbsent);
  EXPECT_NO_THROW(tasks.Delete(name));  // gone already
}

TEST_F(LogonTaskTest, AnXmlTheSchedulerRejectsIsAFailureWithItsReason) {
  try {
    tasks.Register(name, "<Task>");
    ADD_FAILURE() << "a broken task was accepted";
  } catch (const Failure& failure) {
    const std::string text = failure.what();
    EXPECT_EQ(text.rfind("Не удалось записать задачу «" + name + "» в планировщик заданий: ", 0), 0u) << text;
    EXPECT_FALSE(failure.ForLackOfRights());
  }
  EXPECT_EQ(tasks.Find(name).kind, FoundLogonTask::Kind::kAbsent);
}

// The check mark of both items follows the task, read as each menu opens.
class PanelLogonItemTest : public LogonTaskTest {
 protected:
  bool MainMenuChecked() {
    const HMENU menu = GetSubMenu(GetMenu(panel.window.Handle()), 0);  // "Меню"
    SendMessageW(panel.window.Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    return (GetMenuState(menu, panel.window.MenuCommandId(component::kN41), MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  bool TrayMenuChecked() {
    // TrackPopupMenu runs a loop of its own; a timer closes the menu from inside it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, CloseOpenMenu);
    POINT at{10, 10};
    panel.tray.pmenu->Popup(panel.window.Handle(), at, tray::MenuAlignment::kLeft);
    KillTimer(nullptr, timer);
    const HMENU menu = panel.tray.pmenu->get();
    return (GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED) != 0;  // the item is the first
  }

  testing::RealPanel panel{&tasks};
};

TEST_F(PanelLogonItemTest, TheChecksFollowTheTask) {
  EXPECT_FALSE(MainMenuChecked());
  EXPECT_FALSE(TrayMenuChecked());
  panel.form.Dispatch(component::kN41);
  EXPECT_NE(tasks.Find(name).kind, FoundLogonTask::Kind::kAbsent);
  EXPECT_TRUE(MainMenuChecked());
  EXPECT_TRUE(TrayMenuChecked());
  panel.form.Dispatch(component::kN42);
  EXPECT_EQ(tasks.Find(name).kind, FoundLogonTask::Kind::kAbsent);
  EXPECT_FALSE(MainMenuChecked());
  EXPECT_FALSE(TrayMenuChecked());
  EXPECT_TRUE(panel.dialogs.shown.empty());
}

}  // namespace
}  // namespace vel
