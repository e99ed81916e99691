#include "platform/win32/ado_database.h"

#include <windows.h>
#include <ole2.h>
// mingw-w64's rpcndr.h is older than the version ADO's header asks for, and its older variant
// of the header does not compile as C++.
#define __REQUIRED_RPCNDR_H_VERSION__ 475
#pragma push_macro("NTDDI_VERSION")
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x06020000
// It also names the coclasses without declaring anything (see -fpermissive in CMakeLists.txt).
#include <adoint.h>
#pragma pop_macro("NTDDI_VERSION")

#include <string>

#include "platform/failure.h"
#include "platform/win32/com.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

constexpr GUID kConnectionClass = {0x00000514, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
constexpr GUID kConnectionInterface = {0x00000550, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
constexpr GUID kRecordsetClass = {0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
constexpr GUID kRecordsetInterface = {0x00000556, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

void Check(HRESULT result) {
  if (FAILED(result)) throw Failure(ComErrorText(result));
}

VARIANT TextVariant(BSTR text) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_BSTR;
  variant.bstrVal = text;  // borrowed: the caller's UniqueBstr frees it
  return variant;
}

VARIANT ObjectVariant(IDispatch* object) {
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_DISPATCH;
  variant.pdispVal = object;  // borrowed
  return variant;
}

}  // namespace

struct AdoDatabase::Components {
  ComApartment apartment;
  ComPtr<_ADOConnection> ado;  // made at the first open, so a machine without ADO still starts
};

AdoDatabase::AdoDatabase() : components_(std::make_unique<Components>()) {}
AdoDatabase::~AdoDatabase() {
  if (Connected()) components_->ado->Close();
  components_->ado.reset();
}

bool AdoDatabase::Connected() const {
  LONG state = adStateClosed;
  return components_->ado && SUCCEEDED(components_->ado->get_State(&state)) && (state & adStateOpen) != 0;
}

void AdoDatabase::Open(std::string_view connection_string) {
  ComPtr<_ADOConnection>& ado = components_->ado;
  if (!ado) {
    Check(CoCreateInstance(kConnectionClass, nullptr, CLSCTX_INPROC_SERVER, kConnectionInterface,
                           reinterpret_cast<void**>(ado.put())));
  }
  const UniqueBstr text(Widen(connection_string));
  const UniqueBstr none(L"");
  Check(ado->put_Mode(adModeReadWrite));
  // Given to Open itself: not every ADO falls back to the ConnectionString property.
  Check(ado->Open(text.get(), none.get(), none.get(), adConnectUnspecified));
}

void AdoDatabase::Close() {
  if (Connected()) Check(components_->ado->Close());
}

void AdoDatabase::Execute(std::string_view query) {
  if (!components_->ado) throw Failure("Operation is not allowed when the object is closed.");
  const UniqueBstr text(Widen(query));
  ComPtr<_ADORecordset> result;
  Check(components_->ado->Execute(text.get(), nullptr,
                                  static_cast<long>(adCmdText) | static_cast<long>(adExecuteNoRecords), result.put()));
}

// A client-side static cursor knows its row count; a provider that still answers -1 has its
// rows walked instead.
long AdoDatabase::CountRows(std::string_view query) {
  if (!components_->ado) throw Failure("Operation is not allowed when the object is closed.");
  ComPtr<_ADORecordset> rows;
  Check(CoCreateInstance(kRecordsetClass, nullptr, CLSCTX_INPROC_SERVER, kRecordsetInterface,
                         reinterpret_cast<void**>(rows.put())));
  Check(rows->put_CursorLocation(adUseClient));
  const UniqueBstr text(Widen(query));
  Check(rows->Open(TextVariant(text.get()), ObjectVariant(components_->ado.get()), adOpenStatic, adLockReadOnly,
                   adCmdText));
  long count = -1;
  Check(rows->get_RecordCount(&count));
  if (count < 0) {
    count = 0;
    for (;;) {
      VARIANT_BOOL at_end = VARIANT_TRUE;
      Check(rows->get_EOF(&at_end));
      if (at_end != VARIANT_FALSE) break;
      ++count;
      Check(rows->MoveNext());
    }
  }
  rows->Close();
  return count;
}

}  // namespace vel::win32
