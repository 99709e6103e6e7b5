/*
 * Builds a security descriptor that grants full access only to the user of the current process. It
 * reads the user's SID from the process token, writes it into SDDL text, and converts that text
 * into a descriptor that the object owns. attributes() exposes the descriptor only when every step
 * succeeded.
 */
#include "platform/windows/owner_only.hpp"

#include <sddl.h>

#include <vector>

#include "platform/windows/wide.hpp"

namespace kuvela::platform::windows {
namespace {

std::optional<std::wstring> currentUserSid(std::string& error) {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
    error = lastErrorText();
    return std::nullopt;
  }
  Handle token(rawToken);
  DWORD size = 0;
  // This sizing call is expected to fail; it only fills in size. A size of 0 means the token could
  // not be read.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    error = lastErrorText();
    return std::nullopt;
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    error = lastErrorText();
    return std::nullopt;
  }
  // The text is copied before LocalFree releases the string allocated by ConvertSidToStringSidW.
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

}  // namespace

// On any failure error_ is set and descriptor_ stays null, so attributes() answers nullptr.
OwnerOnlySecurity::OwnerOnlySecurity() {
  auto sid = currentUserSid(error_);
  if (!sid) return;
  // Protected DACL (P) with one ACE: full access (FA) for the user, inherited
  // by files (OI) and folders (CI) created inside.
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                            nullptr)) {
    error_ = lastErrorText();
    descriptor_ = nullptr;
    return;
  }
  // bInheritHandle is FALSE, so handles opened with these attributes are not passed to child
  // processes.
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

OwnerOnlySecurity::~OwnerOnlySecurity() {
  if (descriptor_ != nullptr) LocalFree(descriptor_);
}

SECURITY_ATTRIBUTES* OwnerOnlySecurity::attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

}  // namespace kuvela::platform::windows
