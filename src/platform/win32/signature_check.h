#pragma once
// Authenticode through WinVerifyTrust (WINTRUST_ACTION_GENERIC_VERIFY_V2): the digest intact, a
// chain to a root the computer trusts, made for code signing; the signer is read from the
// verified state, never from the file's bytes on our own.
#include "platform/signature.h"

namespace vel::win32 {

class AuthenticodeCheck final : public SignatureCheck {
 public:
  Signature Of(std::string_view path) override;
};

}  // namespace vel::win32
