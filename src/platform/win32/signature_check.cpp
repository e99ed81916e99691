#include "platform/win32/signature_check.h"

#include <windows.h>

#include <cstdio>

#include <softpub.h>

#include <string>

#include <wincrypt.h>
#include <wintrust.h>

#include "platform/files.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// The answers that mean the file carries no signature at all (Microsoft's own reading of them).
bool MeansUnsigned(LONG result) {
  return result == TRUST_E_NOSIGNATURE || result == TRUST_E_SUBJECT_FORM_UNKNOWN || result == TRUST_E_PROVIDER_UNKNOWN;
}

std::string ProblemText(LONG result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return SystemErrorText(static_cast<unsigned long>(result)) + " (" + code + ")";
}

std::string SubjectOf(PCCERT_CONTEXT certificate) {
  const DWORD type = CERT_X500_NAME_STR | CERT_NAME_STR_NO_PLUS_FLAG;
  CERT_NAME_BLOB* subject = &certificate->pCertInfo->Subject;
  const DWORD size = CertNameToStrW(X509_ASN_ENCODING, subject, type, nullptr, 0);
  if (size <= 1) return {};
  std::wstring text(size, L'\0');
  CertNameToStrW(X509_ASN_ENCODING, subject, type, text.data(), size);
  text.resize(size - 1);
  return Narrow(text);
}

std::string NameOf(PCCERT_CONTEXT certificate) {
  const DWORD size = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (size <= 1) return {};
  std::wstring text(size, L'\0');
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, text.data(), size);
  text.resize(size - 1);
  return Narrow(text);
}

// One verification with its state kept: the state is released by a second call with
// WTD_STATEACTION_CLOSE, whatever the first one answered.
class Verification {
 public:
  explicit Verification(const std::wstring& path) : path_(path) {
    file_.cbStruct = sizeof file_;
    file_.pcwszFilePath = path_.c_str();
    data_.cbStruct = sizeof data_;
    data_.dwUIChoice = WTD_UI_NONE;
    // No revocation lists: the clinic's computer may have no way out but the file host.
    data_.fdwRevocationChecks = WTD_REVOKE_NONE;
    data_.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    result_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
    last_error_ = GetLastError();
  }
  Verification(const Verification&) = delete;
  Verification& operator=(const Verification&) = delete;
  ~Verification() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }

  LONG result() const { return result_; }
  DWORD last_error() const { return last_error_; }

  // The signer's certificate from the state the verification left, if it got that far.
  PCCERT_CONTEXT Signer() const {
    const CRYPT_PROVIDER_SGNR* signer = ProviderSigner();
    if (signer == nullptr || signer->csCertChain == 0 || signer->pasCertChain == nullptr) return nullptr;
    return signer->pasCertChain[0].pCert;
  }

 private:
  const CRYPT_PROVIDER_SGNR* ProviderSigner() const {
    if (data_.hWVTStateData == nullptr) return nullptr;
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
    return provider == nullptr ? nullptr : WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  }

  std::wstring path_;
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO file_{};
  WINTRUST_DATA data_{};
  LONG result_ = 0;
  DWORD last_error_ = 0;
};

}  // namespace

Signature AuthenticodeCheck::Of(std::string_view path) {
  const std::wstring full_path = Widen(FullPathOf(path));
  const DWORD attributes = GetFileAttributesW(full_path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
  const Verification verification(full_path);
  const LONG result = verification.result();
  Signature signature;
  if (result == TRUST_E_NOSIGNATURE && !MeansUnsigned(static_cast<LONG>(verification.last_error()))) {
    // A signature is there but could not be read: broken, not absent.
    signature.state = Signature::State::kBroken;
    signature.problem = ProblemText(static_cast<LONG>(verification.last_error()));
  } else if (MeansUnsigned(result)) {
    return signature;
  } else if (result == ERROR_SUCCESS) {
    signature.state = Signature::State::kTrusted;
  } else {
    signature.state = Signature::State::kBroken;
    signature.problem = ProblemText(result);
  }
  if (const PCCERT_CONTEXT signer = verification.Signer()) {
    signature.subject = SubjectOf(signer);
    signature.name = NameOf(signer);
  }
  // A trusted signature whose signer cannot be named cannot be matched to a publisher.
  if (signature.state == Signature::State::kTrusted && signature.subject.empty()) {
    signature.state = Signature::State::kBroken;
    signature.problem = ProblemText(TRUST_E_NO_SIGNER_CERT);
  }
  return signature;
}

}  // namespace vel::win32
