// The Windows registry through the ANSI registry calls.
#include <windows.h>

#include <vector>

#include "platform/platform_error.h"
#include "platform/registry.h"

namespace vor::platform {

namespace {

HKEY RootKey(RegistryRoot root) {
  // Any value other than kLocalMachine gives HKEY_CURRENT_USER.
  return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Create and Open store the HKEY in RegistryKey's intptr_t by reinterpret_cast; this turns it
// back.
HKEY Native(intptr_t native) { return reinterpret_cast<HKEY>(native); }

// Fail always returns false, so callers can write "result == ERROR_SUCCESS || Fail(result,
// error)"; *error gets the code and its system text.
bool Fail(LONG code, RegistryError* error) {
  error->code = static_cast<uint32_t>(code);
  error->message = OsErrorMessage(static_cast<uint32_t>(code));
  return false;
}

bool SetValue(HKEY key, const std::string& name, DWORD type, const BYTE* data, DWORD size,
              RegistryError* error) {
  const LONG result = ::RegSetValueExA(key, name.c_str(), 0, type, data, size);
  // Fail runs only when the call failed, and then its false becomes the result.
  return result == ERROR_SUCCESS || Fail(result, error);
}

// Deletes every subkey of key, deepest first; RegDeleteKeyA removes only
// keys without subkeys (RegDeleteTreeA is missing before Windows Vista).
LONG DeleteSubkeys(HKEY key) {
  // Index 0 is enumerated every time because deleting a subkey shifts the rest down; the loop ends
  // with ERROR_NO_MORE_ITEMS.
  for (;;) {
    char name[256];
    // The length is reset on every pass because RegEnumKeyExA overwrites it with the name's
    // length. 256 chars holds the longest key name, 255, plus its zero.
    DWORD length = sizeof(name);
    LONG result = ::RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS) return result;
    HKEY child = nullptr;
    result = ::RegOpenKeyExA(key, name, 0, KEY_READ | KEY_WRITE, &child);
    if (result != ERROR_SUCCESS) return result;
    // The child is emptied first and closed before RegDeleteKeyA runs on the parent, so the
    // recursion goes as deep as the tree.
    result = DeleteSubkeys(child);
    ::RegCloseKey(child);
    if (result == ERROR_SUCCESS) result = ::RegDeleteKeyA(key, name);
    // The first failure stops the walk; subkeys already deleted stay deleted.
    if (result != ERROR_SUCCESS) return result;
  }
}

}  // namespace

std::unique_ptr<RegistryKey> RegistryKey::Create(RegistryRoot root, const std::string& path,
                                                 RegistryError* error) {
  HKEY key = nullptr;
  // RegCreateKeyExA makes any missing parents too; REG_OPTION_NON_VOLATILE keeps the key across
  // restarts.
  const LONG result =
      ::RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) {
    Fail(result, error);
    return nullptr;
  }
  // The RegistryKey now owns the handle, and its destructor closes it.
  return std::make_unique<RegistryKey>(reinterpret_cast<intptr_t>(key));
}

std::unique_ptr<RegistryKey> RegistryKey::Open(RegistryRoot root, const std::string& path,
                                               RegistryError* error) {
  HKEY key = nullptr;
  // With KEY_READ only, writes through this key are refused with ERROR_ACCESS_DENIED.
  const LONG result = ::RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_READ, &key);
  if (result != ERROR_SUCCESS) {
    Fail(result, error);
    return nullptr;
  }
  return std::make_unique<RegistryKey>(reinterpret_cast<intptr_t>(key));
}

RegistryKey::~RegistryKey() { ::RegCloseKey(Native(native_)); }

// For example, "ab" is written as 3 bytes. Embedded zeros are written too, but GetString reads
// only up to the first one.
bool RegistryKey::SetString(const std::string& name, const std::string& value,
                            RegistryError* error) {
  // The stored string carries its terminating zero.
  return SetValue(Native(native_), name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1), error);
}

bool RegistryKey::SetNumber(const std::string& name, uint32_t value, RegistryError* error) {
  // A DWORD copy gives a 4-byte buffer for REG_DWORD.
  const DWORD number = value;
  return SetValue(Native(native_), name, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                  sizeof(number), error);
}

bool RegistryKey::GetString(const std::string& name, std::string* value) const {
  DWORD type = 0;
  DWORD size = 0;
  // The first query, with no buffer, learns only the type and size. REG_EXPAND_SZ is accepted as
  // well and returned unexpanded.
  if (::RegQueryValueExA(Native(native_), name.c_str(), nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  // One extra zero byte leaves room for a terminator even when the stored bytes lack one. If the
  // value grew between the two queries, the second one fails and the result is false.
  std::vector<char> buffer(size + 1, '\0');
  if (::RegQueryValueExA(Native(native_), name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  // The stored bytes need not end with a zero; the text ends at the first.
  buffer[size] = '\0';
  *value = std::string(buffer.data());
  return true;
}

bool RegistryKey::GetNumber(const std::string& name, uint32_t* value) const {
  DWORD type = 0;
  DWORD number = 0;
  DWORD size = sizeof(number);
  // One query reads straight into the DWORD. A larger value makes the query fail, and a smaller
  // one fails the size check.
  if (::RegQueryValueExA(Native(native_), name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(number)) {
    return false;
  }
  *value = number;
  return true;
}

bool DeleteRegistryKey(RegistryRoot root, const std::string& path, RegistryError* error) {
  HKEY key = nullptr;
  // Opening first tells an absent key, which counts as deleted, apart from one that cannot be
  // reached.
  LONG result = ::RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  if (result == ERROR_FILE_NOT_FOUND) return true;
  if (result != ERROR_SUCCESS) return Fail(result, error);
  result = DeleteSubkeys(key);
  ::RegCloseKey(key);
  // The key is deleted by its full path from the root. ERROR_FILE_NOT_FOUND here still counts as
  // success, since the key is gone either way.
  if (result == ERROR_SUCCESS) result = ::RegDeleteKeyA(RootKey(root), path.c_str());
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND || Fail(result, error);
}

}  // namespace vor::platform
