// TPageFileManager: making and changing a container (page_file.h) -
// creating one, opening one for writing (playing back a journal an earlier
// run left), the header's writes, growth and the transactions of the
// rollback journal. Kept apart from the rest of the page file (page_file.cpp)
// so that a program that never writes a container links none of it, nor
// the journal's writing half; the installer program links
// container/store/read_only instead.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "common/error.h"
#include "container/store/page_file.h"
#include "crypto/password_record.h"

namespace vor {

void TPageFileManager::CreateNew(const std::string& password, const std::string& question,
                                 const std::string& answer, int32_t page_size,
                                 int32_t extent_page_count, int64_t part_size) {
  store_ =
      std::make_unique<TCFRHugeFile>(file_name_, read_only_, exclusive_, in_memory_, part_size);
  // A volume that could not be created fails at the first write below.
  store_->Open(true, false);
  header_ = TContainerHeader();
  header_.SetSignature();
  header_.FormatVersion = kContainerFormatVersion;
  header_.PageSize = page_size;
  header_.ExtentPageCount = extent_page_count;
  header_.FirstExtentPageNo = 1;
  header_.FilePageCount = 1;
  header_.Encrypted = 0;
  if (!password.empty()) {
    header_.Encrypted = 1;
    BuildPasswordRecord(&header_.PasswordRecord, password, question, answer);
  }
  SaveHeader();
  StartJournal();
}

void TPageFileManager::OpenForWriting() {
  OpenStore();
  if (!in_memory_) {
    // A journal that never got its name held no change.
    TRollbackJournal::DropIncomplete(file_name_);
    if (TRollbackJournal::Exists(file_name_)) TRollbackJournal::PlayBack(*store_);
  }
  LoadHeader();
  StartJournal();
}

void TPageFileManager::StartJournal() {
  if (read_only_ || in_memory_ || store_ == nullptr || !store_->Opened()) return;
  journal_ = std::make_unique<TRollbackJournal>(*store_, header_.PageSize);
  store_->SetObserver(journal_.get());
}

void TPageFileManager::SaveHeader() {
  if (read_only_) return;
  header_.HeaderChecksum = header_.ComputeHeaderChecksum();
  header_dirty_ = true;
  // Under a journal the header goes to disk when the change is flushed or
  // committed, once per transaction, after the journal has recorded it.
  if (journal_ == nullptr) WritePendingHeader();
}

void TPageFileManager::WritePendingHeader() {
  if (!header_dirty_ || read_only_) return;
  uint8_t bytes[kContainerHeaderSize];
  header_.Encode(bytes);
  if (journal_ != nullptr) journal_->BeforeHeaderWrite(bytes);
  store_->Seek(0, 0);
  store_->WriteBuffer(bytes, kContainerHeaderSize);
  header_dirty_ = false;
}

bool TPageFileManager::AddPages(int32_t count) {
  if (read_only_ || count < 0) {
    last_failure_kind_ = read_only_ ? ErrorKind::kReadOnly : ErrorKind::kMisuse;
    return false;
  }
  const int64_t pages = static_cast<int64_t>(header_.FilePageCount) + count;
  if (pages > INT32_MAX) {
    last_failure_kind_ = ErrorKind::kDiskFull;  // no page numbers left
    return false;
  }
  const int64_t target = pages * header_.PageSize;
  // A volume that cannot grow is reported by result; what stopped it is
  // kept as LastFailureKind.
  try {
    store_->SetSize(target);
    if (store_->GetSize() != target) {
      last_failure_kind_ = store_->LastFailureKind();
      return false;
    }
  } catch (const EVorError& e) {
    // The journal could not protect the growth: that is no lack of room,
    // and its own message says what failed.
    if (TransactionFailed()) throw;
    last_failure_kind_ = e.Kind();
    return false;
  } catch (const std::exception&) {
    last_failure_kind_ = ErrorKind::kGeneral;  // out of memory
    return false;
  }
  header_.FilePageCount = static_cast<int32_t>(pages);
  SaveHeader();
  return true;
}

bool TPageFileManager::Flush() {
  WritePendingHeader();
  return store_->Flush();
}

bool TPageFileManager::CommitTransaction() {
  if (journal_ == nullptr) return true;
  WritePendingHeader();
  return journal_->Commit();
}

void TPageFileManager::RollbackTransaction() {
  if (journal_ == nullptr) return;
  header_dirty_ = false;
  journal_->Rollback();
  LoadHeader();
}

}  // namespace vor
