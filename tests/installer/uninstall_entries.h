// Tests that write an entry in the list of installed programs remove it
// again, in both roots, so that no later test in the process (or, under
// Wine, in the prefix) finds it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/engine/uninstall_entry.h"
#include "platform/registry.h"

namespace vor::testing {

inline void DeleteUninstallEntries(const std::vector<std::string>& app_names) {
  for (const std::string& name : app_names) {
    for (const platform::RegistryRoot root :
         {platform::RegistryRoot::kLocalMachine, platform::RegistryRoot::kCurrentUser}) {
      platform::RegistryError error;
      EXPECT_TRUE(platform::DeleteRegistryKey(root, UninstallKeyPath(name), &error))
          << name << ": " << error.message;
    }
  }
}

// The entries of app_names are removed before the test and after it.
class UninstallEntriesRemoved {
 public:
  explicit UninstallEntriesRemoved(std::vector<std::string> app_names)
      : app_names_(std::move(app_names)) {
    DeleteUninstallEntries(app_names_);
  }
  ~UninstallEntriesRemoved() { DeleteUninstallEntries(app_names_); }
  UninstallEntriesRemoved(const UninstallEntriesRemoved&) = delete;
  UninstallEntriesRemoved& operator=(const UninstallEntriesRemoved&) = delete;

 private:
  std::vector<std::string> app_names_;
};

}  // namespace vor::testing
