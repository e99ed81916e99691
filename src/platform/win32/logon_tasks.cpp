/*
 * Reads, registers and deletes named tasks in the Task Scheduler's root folder, and reports the
 * current user's name and SID as text. Each of Find, Register and Delete builds its own
 * RootFolder, which chains the scheduler's setup calls and throws a Failure at the first one that
 * fails. Every Failure is kAccessDenied for E_ACCESSDENIED and kRefused otherwise. A task that is
 * not there is not an error: Find answers an empty result and Delete does nothing.
 */
#include "platform/win32/logon_tasks.h"

#include <windows.h>

#include <memory>

#include <sddl.h>
#include <taskschd.h>

#include <vector>

#include "platform/failure.h"
#include "platform/win32/com.h"
#include "platform/win32/handles.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// The class and interface ids passed below to CoCreateInstance and QueryInterface.
constexpr GUID kTaskSchedulerClass = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};
constexpr GUID kTaskServiceInterface = {0x2faba4c7, 0x4da9, 0x4013, {0x96, 0x97, 0x20, 0xcc, 0x3f, 0xd4, 0x0f, 0x85}};
constexpr GUID kExecActionInterface = {0x4c3d624d, 0xfd6b, 0x49a3, {0xb9, 0xb7, 0x09, 0xcb, 0x3c, 0xd3, 0xf0, 0x47}};

// The scheduler reports a task that does not exist as file or path not found.
bool IsMissing(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// E_ACCESSDENIED is the only result mapped to kAccessDenied; the message joins `what` and the
// system's text for the result.
[[noreturn]] void Fail(const std::string& what, HRESULT result) {
  const Outcome cause = result == E_ACCESSDENIED ? Outcome::kAccessDenied : Outcome::kRefused;
  throw Failure(what + ": " + ComErrorText(result), cause);
}

// The scheduler's root folder, connected as the panel's own user.
struct RootFolder {
  // Declared first, so it is constructed before the two interface pointers and destroyed after
  // them.
  ComApartment apartment;
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> folder;

  RootFolder() {
    // Each step runs only if every earlier one succeeded, so the first failing result is the one
    // reported. The empty VARIANTs make Connect use the local machine and the calling user.
    HRESULT result = CoCreateInstance(kTaskSchedulerClass, nullptr, CLSCTX_INPROC_SERVER, kTaskServiceInterface,
                                      reinterpret_cast<void**>(service.put()));
    VARIANT none;
    VariantInit(&none);
    if (SUCCEEDED(result)) result = service->Connect(none, none, none, none);
    UniqueBstr root(L"\\");
    if (SUCCEEDED(result)) result = service->GetFolder(root.get(), folder.put());
    if (FAILED(result)) Fail("Планировщик заданий Windows недоступен", result);
  }
};

// Wine keeps no action's command; a task it stored answers with no action or an empty path.
FoundLogonTask ActionOf(IRegisteredTask& task) {
  // Failed calls, an empty action collection, a first action that is not an exec action, and an
  // empty path all answer kUnreadable. Only the first action is read, and the collection's first
  // item has index 1.
  const FoundLogonTask unreadable{FoundLogonTask::Kind::kUnreadable, {}};
  ComPtr<ITaskDefinition> definition;
  ComPtr<IActionCollection> actions;
  if (FAILED(task.get_Definition(definition.put())) || FAILED(definition->get_Actions(actions.put()))) {
    return unreadable;
  }
  LONG count = 0;
  if (FAILED(actions->get_Count(&count)) || count < 1) return unreadable;
  ComPtr<IAction> action;
  ComPtr<IExecAction> exec;
  UniqueBstr path;
  if (FAILED(actions->get_Item(1, action.put())) ||
      FAILED(action->QueryInterface(kExecActionInterface, reinterpret_cast<void**>(exec.put()))) ||
      FAILED(exec->get_Path(path.put())) || path.view().empty()) {
    return unreadable;
  }
  return {FoundLogonTask::Kind::kProgram, Narrow(path.view())};
}

}  // namespace

std::string TaskSchedulerLogonTasks::UserName() {
  // On success `size` counts the terminating zero, so resizing to size - 1 drops it.
  std::wstring name(257, L'\0');  // UNLEN + 1
  DWORD size = static_cast<DWORD>(name.size());
  if (!GetUserNameW(name.data(), &size) || size == 0) throw Failure("Не удалось узнать имя пользователя Windows");
  name.resize(size - 1);
  return Narrow(name);
}

std::string TaskSchedulerLogonTasks::UserId() {
  // The current process token's user SID as a string such as "S-1-5-21-...".
  HANDLE raw_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw_token)) {
    throw Failure("Не удалось узнать имя пользователя Windows");
  }
  const UniqueHandle token(raw_token);
  DWORD size = 0;
  // This first call only reports the needed size; a size of 0 means even that failed.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  wchar_t* sid_text = nullptr;
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) ||
      !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid_text)) {
    throw Failure("Не удалось узнать имя пользователя Windows");
  }
  // The system allocates the SID string; `owned` frees it with LocalFree after Narrow has made its
  // copy.
  const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(sid_text, &LocalFree);
  return Narrow(sid_text);
}

FoundLogonTask TaskSchedulerLogonTasks::Find(std::string_view task_name) {
  RootFolder root;
  const UniqueBstr name(Widen(task_name));
  ComPtr<IRegisteredTask> task;
  const HRESULT result = root.folder->GetTask(name.get(), task.put());
  // A missing task answers a default FoundLogonTask rather than throwing.
  if (IsMissing(result)) return {};
  if (FAILED(result)) Fail(FormatWithArg("Не удалось прочитать задачу «%s» планировщика заданий", task_name), result);
  return ActionOf(*task.get());
}

void TaskSchedulerLogonTasks::Register(std::string_view task_name, std::string_view task_xml) {
  RootFolder root;
  const UniqueBstr name(Widen(task_name));
  const UniqueBstr xml(Widen(task_xml));
  VARIANT none;
  VariantInit(&none);
  ComPtr<IRegisteredTask> task;
  // TASK_CREATE_OR_UPDATE replaces a task of the same name. TASK_LOGON_INTERACTIVE_TOKEN with no
  // user or password runs it with the token of the user who is logged on, so no password is
  // stored.
  const HRESULT result = root.folder->RegisterTask(name.get(), xml.get(), TASK_CREATE_OR_UPDATE, none, none,
                                                   TASK_LOGON_INTERACTIVE_TOKEN, none, task.put());
  if (FAILED(result)) Fail(FormatWithArg("Не удалось записать задачу «%s» в планировщик заданий", task_name), result);
}

void TaskSchedulerLogonTasks::Delete(std::string_view task_name) {
  RootFolder root;
  const UniqueBstr name(Widen(task_name));
  const HRESULT result = root.folder->DeleteTask(name.get(), 0);
  // Deleting a task that is already gone counts as success, so Delete can be repeated.
  if (FAILED(result) && !IsMissing(result)) {
    Fail(FormatWithArg("Не удалось удалить задачу «%s» из планировщика заданий", task_name), result);
  }
}

}  // namespace vel::win32
