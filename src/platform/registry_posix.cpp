// POSIX systems keep no registry of settings, and a Linux user expects a
// program not to invent one in their home folder: this process keeps its
// own in memory, for as long as it runs, with the rules of the Windows
// registry (see registry.h). One mutex guards it all.
#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform_error.h"
#include "platform/registry.h"

namespace vor::platform {

namespace {

// Key and value names compare without regard to ASCII case, as Windows
// compares them.
struct CaseInsensitiveLess {
  static char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  bool operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      const char x = Fold(a[i]);
      const char y = Fold(b[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
  }
};

struct Value {
  bool is_number = false;
  std::string text;
  uint32_t number = 0;
};

struct Node {
  std::map<std::string, Value, CaseInsensitiveLess> values;
  std::map<std::string, std::shared_ptr<Node>, CaseInsensitiveLess> subkeys;
  // Set when the key is deleted while a handle still refers to it: the
  // handle then neither reads nor writes, as on Windows.
  bool deleted = false;
};

// An open key: Create opens for reading and writing, Open for reading only.
struct Handle {
  std::shared_ptr<Node> node;
  bool writable = false;
};

// The two roots and the open handles, each a number standing for its key.
struct Store {
  std::mutex mutex;
  std::shared_ptr<Node> local_machine = std::make_shared<Node>();
  std::shared_ptr<Node> current_user = std::make_shared<Node>();
  std::map<intptr_t, Handle> handles;
  intptr_t next_handle = 1;
};

// Never destroyed: keys may be closed by objects that outlive the
// function-local statics of this file.
Store& TheStore() {
  static Store* const store = new Store;
  return *store;
}

bool Fail(int code, const std::string& message, RegistryError* error) {
  error->code = static_cast<uint32_t>(code);
  error->message = message;
  return false;
}

// The names of path's subkeys; false with *error filled when one of them is
// empty (a leading, trailing or doubled "\"). An empty path names the root
// itself.
bool SplitPath(const std::string& path, std::vector<std::string>* names, RegistryError* error) {
  names->clear();
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find('\\', start);
    names->push_back(path.substr(start, end == std::string::npos ? end : end - start));
    if (names->back().empty()) {
      return Fail(EINVAL, "The registry path \"" + path + "\" has an empty key name", error);
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// The key at names below root (its parent too when parent is given);
// nullptr when one is missing.
std::shared_ptr<Node> Find(Store& store, RegistryRoot root, const std::vector<std::string>& names,
                           std::shared_ptr<Node>* parent = nullptr) {
  std::shared_ptr<Node> node =
      root == RegistryRoot::kLocalMachine ? store.local_machine : store.current_user;
  for (const std::string& name : names) {
    if (parent != nullptr) *parent = node;
    const auto it = node->subkeys.find(name);
    if (it == node->subkeys.end()) return nullptr;
    node = it->second;
  }
  return node;
}

void MarkDeleted(Node& node) {
  node.deleted = true;
  for (auto& subkey : node.subkeys) MarkDeleted(*subkey.second);
}

std::unique_ptr<RegistryKey> NewHandle(Store& store, std::shared_ptr<Node> node, bool writable) {
  const intptr_t handle = store.next_handle++;
  store.handles.emplace(handle, Handle{std::move(node), writable});
  return std::make_unique<RegistryKey>(handle);
}

// The open key a handle number stands for; nullptr once the key is deleted.
const Handle* Live(Store& store, intptr_t handle) {
  const auto it = store.handles.find(handle);
  if (it == store.handles.end() || it->second.node->deleted) return nullptr;
  return &it->second;
}

bool SetValue(intptr_t handle, const std::string& name, Value value, RegistryError* error) {
  Store& store = TheStore();
  const std::lock_guard<std::mutex> lock(store.mutex);
  const Handle* open = Live(store, handle);
  if (open == nullptr) return Fail(ENOENT, "The registry key has been deleted", error);
  if (!open->writable) return Fail(EACCES, OsErrorMessage(EACCES), error);
  open->node->values[name] = std::move(value);
  return true;
}

// The value called name of the type asked for; nullptr when there is none.
const Value* GetValue(Store& store, intptr_t handle, const std::string& name, bool is_number) {
  const Handle* open = Live(store, handle);
  if (open == nullptr) return nullptr;
  const auto it = open->node->values.find(name);
  if (it == open->node->values.end() || it->second.is_number != is_number) return nullptr;
  return &it->second;
}

}  // namespace

std::unique_ptr<RegistryKey> RegistryKey::Create(RegistryRoot root, const std::string& path,
                                                 RegistryError* error) {
  std::vector<std::string> names;
  if (!SplitPath(path, &names, error)) return nullptr;
  Store& store = TheStore();
  const std::lock_guard<std::mutex> lock(store.mutex);
  std::shared_ptr<Node> node =
      root == RegistryRoot::kLocalMachine ? store.local_machine : store.current_user;
  for (const std::string& name : names) {
    std::shared_ptr<Node>& subkey = node->subkeys[name];  // keeps the first spelling
    if (subkey == nullptr) subkey = std::make_shared<Node>();
    node = subkey;
  }
  return NewHandle(store, std::move(node), true);
}

std::unique_ptr<RegistryKey> RegistryKey::Open(RegistryRoot root, const std::string& path,
                                               RegistryError* error) {
  std::vector<std::string> names;
  if (!SplitPath(path, &names, error)) return nullptr;
  Store& store = TheStore();
  const std::lock_guard<std::mutex> lock(store.mutex);
  std::shared_ptr<Node> node = Find(store, root, names);
  if (node == nullptr) {
    Fail(ENOENT, OsErrorMessage(ENOENT), error);
    return nullptr;
  }
  return NewHandle(store, std::move(node), false);
}

RegistryKey::~RegistryKey() {
  Store& store = TheStore();
  const std::lock_guard<std::mutex> lock(store.mutex);
  store.handles.erase(native_);
}

bool RegistryKey::SetString(const std::string& name, const std::string& value,
                            RegistryError* error) {
  Value stored;
  // The text ends at its first zero, as a stored Windows string reads back.
  stored.text = std::string(value.c_str());
  return SetValue(native_, name, std::move(stored), error);
}

bool RegistryKey::SetNumber(const std::string& name, uint32_t value, RegistryError* error) {
  Value stored;
  stored.is_number = true;
  stored.number = value;
  return SetValue(native_, name, std::move(stored), error);
}

bool RegistryKey::GetString(const std::string& name, std::string* value) const {
  Store& store = TheStore();
  const std::lock_guard<std::mutex> lock(store.mutex);
  const Value* stored = GetValue(store, native_, name, false);
  if (stored == nullptr) return false;
  *value = stored->text;
  return true;
}

bool RegistryKey::GetNumber(const std::string& name, uint32_t* value) const {
  Store& store = TheStore();
  const std::lock_guard<std::mutex> lock(store.mutex);
  const Value* stored = GetValue(store, native_, name, true);
  if (stored == nullptr) return false;
  *value = stored->number;
  return true;
}

bool DeleteRegistryKey(RegistryRoot root, const std::string& path, RegistryError* error) {
  std::vector<std::string> names;
  if (!SplitPath(path, &names, error)) return false;
  if (names.empty()) return Fail(EACCES, "A root of the registry cannot be deleted", error);
  Store& store = TheStore();
  const std::lock_guard<std::mutex> lock(store.mutex);
  std::shared_ptr<Node> parent;
  const std::shared_ptr<Node> node = Find(store, root, names, &parent);
  if (node == nullptr) return true;  // gone already
  MarkDeleted(*node);
  parent->subkeys.erase(names.back());
  return true;
}

}  // namespace vor::platform
