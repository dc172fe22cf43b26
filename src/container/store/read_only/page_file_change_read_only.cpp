// Creating and changing a container, for a program that never writes one
// (the installer, which opens its own container read-only). Linked into such
// a program as an object of its own, these definitions come before the store
// library's, so the library member with the real ones (page_file_change.cpp)
// is never linked, and with it neither the rollback journal's writing half
// nor the allocation of new pages.
//
// Creating a container and opening one for writing raise kReadOnly before
// the volume is opened: no file is made, opened for writing or changed, and
// a journal another run left stays where it is. Every page file of such a
// program is therefore read-only, and the other calls do exactly what they
// do on a container opened read-only: the header is not saved, the container
// does not grow (false, LastFailureKind kReadOnly), there is no transaction
// to commit or roll back, and Flush flushes the volume.
//
// A program that links this object and also names another symbol of the
// real member fails to link (these would be defined twice), so the two can
// never be mixed silently.
#include <cstdint>
#include <string>

#include "common/error.h"
#include "common/quoting.h"
#include "container/store/page_file.h"

namespace vor {

namespace {

[[noreturn]] void RaiseReadOnly(const std::string& file_name, const char* what) {
  throw EVorError(
      SingleQuoted(file_name) + " cannot be " + what + ": this program only reads containers",
      ErrorKind::kReadOnly);
}

}  // namespace

void TPageFileManager::CreateNew(const std::string&, const std::string&, const std::string&,
                                 int32_t, int32_t, int64_t) {
  RaiseReadOnly(file_name_, "created");
}

void TPageFileManager::OpenForWriting() { RaiseReadOnly(file_name_, "opened for writing"); }

void TPageFileManager::SaveHeader() {}

bool TPageFileManager::AddPages(int32_t) {
  last_failure_kind_ = ErrorKind::kReadOnly;
  return false;
}

bool TPageFileManager::Flush() { return store_->Flush(); }

bool TPageFileManager::CommitTransaction() { return true; }

void TPageFileManager::RollbackTransaction() {}

}  // namespace vor
