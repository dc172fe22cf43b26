// TDIRManager: directory pages, records and entries.
#include "container/store/dir_manager.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "common/error.h"
#include "container/store/page.h"
#include "container/store/page_file.h"
#include "crypto/mac.h"
#include "crypto/password_record.h"

namespace vor {
namespace {

// A page that cannot be loaded is damaged; one that cannot be saved is a
// failure of the disk.
[[noreturn]] void RaisePage(const char* message, int32_t page_no, ErrorKind kind) {
  throw EVorError(std::string(message) + std::to_string(page_no), kind);
}

}  // namespace

TDIRManager::TDIRManager(TPageFileManager& page_file, TFreeSpaceManager& free_space,
                         const TCollation* collation)
    : page_file_(page_file), free_space_(free_space), dir_page_nos_(0, 10, 100) {
  // Only whole records fit, at least one per page: with PageDataSize 4000 and 512-byte records, 7
  // records use 3584 bytes, and Load reads no more of each page.
  entries_per_page_ = std::max(page_file_.PageDataSize() / kFileRecSize, 1);
  dir_page_data_size_ = entries_per_page_ * kFileRecSize;
  dir_array_ = std::make_unique<TDIRArray>(entries_per_page_, collation);
  // Load runs at once, so a damaged directory makes construction raise.
  Load();
}

TDIRManager::~TDIRManager() = default;

void TDIRManager::Load() {
  const TContainerHeader& h = page_file_.Header();
  const int32_t page_count = h.DIRPageCount;
  const int32_t item_count = h.DIRItemCount;
  // The counts come from disk: the chain cannot be longer than the
  // container, nor hold more records than its pages have slots.
  if (page_count < 0 || page_count > h.FilePageCount - 1) {
    throw EVorError("TDIRManager.Load - invalid directory page count, DIRPageCount = " +
                        std::to_string(page_count),
                    ErrorKind::kDamaged);
  }
  // The product is computed in 64 bits so a large page count cannot overflow before the
  // comparison.
  if (item_count < 0 ||
      static_cast<int64_t>(item_count) > static_cast<int64_t>(page_count) * entries_per_page_) {
    throw EVorError("TDIRManager.Load - invalid directory item count, DIRItemCount = " +
                        std::to_string(item_count),
                    ErrorKind::kDamaged);
  }

  // Each page is read into the buffer's next slice; the buffer grows with
  // the pages actually read, so a damaged count cannot demand memory the
  // container does not hold.
  std::vector<uint8_t> buffer;
  dir_page_nos_.SetCount(0);
  std::unordered_set<int32_t> visited;
  TPageRecord page;
  int32_t page_no = h.FirstDIRPageNo;
  for (int32_t i = 0; i < page_count; ++i) {
    // A page number below 1, or a page met twice (a cycle in the chain), counts as damage.
    if (page_no < 1 || !visited.insert(page_no).second) {
      RaisePage("TDIRManager.Load - can not load page, pageNo = ", page_no, ErrorKind::kDamaged);
    }
    dir_page_nos_.Add(page_no);
    // pData is taken after the resize, since growing may move the buffer; earlier slices keep
    // their contents.
    buffer.resize(static_cast<size_t>(i + 1) * dir_page_data_size_);
    page.pData = buffer.data() + static_cast<size_t>(i) * dir_page_data_size_;
    if (!page_file_.ReadPageOfType(PageTypeDIR, page, page_no, dir_page_data_size_)) {
      RaisePage("TDIRManager.Load - can not load page, pageNo = ", page_no,
                page_file_.LastFailureKind());
    }
    // The next page number comes from the page just read; after the last page it is not looked at.
    page_no = page.NextPageNo;
  }

  dir_array_->SetSize(0);
  open_counts_.SetCount(0);
  TFileRec rec;
  // Each slice holds exactly EntriesPerPage records, so the buffer is one unbroken run of records
  // and record i starts at i * kFileRecSize.
  for (int32_t i = 0; i < item_count; ++i) {
    rec.Decode(buffer.data() + static_cast<size_t>(i) * kFileRecSize);
    dir_array_->Add(rec);
    // Reloading resets every open count to zero.
    open_counts_.Add(0);
  }
}

TFileRec TDIRManager::ReadItem(int32_t item_no) const { return dir_array_->ReadItem(item_no); }

int32_t TDIRManager::GetIndex(const std::string& path) const {
  return dir_array_->FindPath(path, current_dir_index_);
}

int32_t TDIRManager::OpenEntry(const std::string& path, const std::string& password,
                               std::string* key) {
  const int32_t i = GetIndex(path);
  // The root (-1) and paths that are not found both fall below 0.
  if (i <= -1 || i >= dir_array_->ItemCount()) return -1;
  TFileRec rec = dir_array_->ReadItem(i);
  if (rec.OpenBlocked != 0) return -1;
  // The handle is counted before the record's password is tried.
  open_counts_.SetItem(i, open_counts_.Item(i) + 1);
  key->clear();
  if (rec.OwnEncryption != 0) UnlockPasswordRecord(rec.PasswordRecord, password, key);
  // A read-only container keeps the old access time.
  if (!page_file_.ReadOnly()) {
    rec.LastAccessTime = NowFileTime();
    WriteItem(i, rec);
  }
  return i;
}

void TDIRManager::CloseEntry(int32_t item_no) {
  if (item_no < 0 || item_no >= open_counts_.Count()) return;
  open_counts_.SetItem(item_no, open_counts_.Item(item_no) - 1);
}

int32_t TDIRManager::OpenCount(int32_t item_no) const {
  if (item_no < 0 || item_no >= dir_array_->ItemCount() || item_no >= open_counts_.Count()) {
    return -1;
  }
  return open_counts_.Item(item_no);
}

bool TDIRManager::CheckEntryPassword(const std::string& path, const std::string& password) {
  const int32_t i = GetIndex(path);
  if (i < 0 || i >= dir_array_->ItemCount()) return false;
  const TFileRec& rec = dir_array_->Item(i);
  // A file without its own encryption accepts any password.
  if (rec.OwnEncryption == 0) return true;
  std::string key;
  const bool ok = UnlockPasswordRecord(rec.PasswordRecord, password, &key);
  // The key only decides the result, so its text is wiped before return.
  WipeKeyText(&key);
  return ok;
}

int32_t TDIRManager::FindFirst(const std::string& path, int32_t attr, TSearchRec* search_rec) {
  return dir_array_->FindFirst(path, attr, current_dir_index_, search_rec);
}

int32_t TDIRManager::FindNext(TSearchRec* search_rec) { return dir_array_->FindNext(search_rec); }

void TDIRManager::FindClose(TSearchRec* search_rec) { dir_array_->FindClose(search_rec); }

bool TDIRManager::DirExists(const std::string& path) {
  if (path == "\\" || path == "/" || path == ".") return true;
  const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  TSearchRec search_rec;
  // An absolute path is searched from the root (-1), any other from the current folder index.
  const int32_t result = dir_array_->FindFirst(path, kFileAttributeDirectory,
                                               absolute ? -1 : current_dir_index_, &search_rec);
  // The search is closed whatever it found; only a result of 0 counts as found.
  dir_array_->FindClose(&search_rec);
  return result == 0;
}

}  // namespace vor
