// TDIRManager: the directory's changes - records written, new records and
// entries, and the directory pages they go to (dir_manager.h). Kept apart
// from loading and lookup (dir_manager.cpp) so that a program that never
// writes a container links none of it; the installer program links
// container/store/read_only instead.
#include <algorithm>
#include <string>
#include <vector>

#include "common/error.h"
#include "container/store/allocation_maps.h"
#include "container/store/dir_manager.h"
#include "container/store/page.h"
#include "container/store/page_file.h"
#include "crypto/password_record.h"

namespace vor {
namespace {

// A page that cannot be loaded is damaged; one that cannot be saved is a
// failure of the disk.
[[noreturn]] void RaisePage(const char* message, int32_t page_no, ErrorKind kind) {
  throw EVorError(std::string(message) + std::to_string(page_no), kind);
}

}  // namespace

bool TDIRManager::SavePage(int32_t page_index, TPageRecord& header) {
  std::vector<uint8_t> data(static_cast<size_t>(dir_page_data_size_), 0);
  const int32_t first = page_index * entries_per_page_;
  const int32_t end = std::min(first + entries_per_page_, dir_array_->ItemCount());
  for (int32_t item = first; item < end; ++item) {
    dir_array_->Item(item).Encode(data.data() + static_cast<size_t>(item - first) * kFileRecSize);
  }
  header.pData = data.data();
  const bool ok = page_file_.WritePage(header, dir_page_nos_.Item(page_index), dir_page_data_size_);
  header.pData = nullptr;
  return ok;
}

void TDIRManager::WriteItem(int32_t item_no, const TFileRec& rec) {
  // A read-only container cannot save the page: refuse before the record in
  // memory changes, so that it keeps matching the disk.
  if (page_file_.ReadOnly()) {
    dir_array_->ReadItem(item_no);  // raises for an invalid number
    RaisePage("TDIRManager.WriteItem - can not save page, pageNo = ",
              dir_page_nos_.Item(item_no / entries_per_page_), ErrorKind::kReadOnly);
  }
  dir_array_->UpdateItem(item_no, rec);
  if (rec.Deleted != 0) open_counts_.SetItem(item_no, 0);
  const int32_t page_index = item_no / entries_per_page_;
  const int32_t page_no = dir_page_nos_.Item(page_index);
  TPageRecord header;
  if (!page_file_.ReadPageOfType(PageTypeDIR, header, page_no, 0)) {
    RaisePage("TDIRManager.WriteItem - can not load  page, pageNo = ", page_no,
              page_file_.LastFailureKind());
  }
  if (!SavePage(page_index, header)) {
    RaisePage("TDIRManager.WriteItem - can not save page, pageNo = ", page_no,
              page_file_.LastFailureKind());
  }
}

bool TDIRManager::AddItem(const TFileRec& rec) { return StoreNewItem(rec) >= 0; }

int32_t TDIRManager::StoreNewItem(const TFileRec& rec) {
  // A deleted slot is reused in place (there can be one only when some
  // records are not indexed).
  if (dir_array_->IndexedCount() < dir_array_->ItemCount()) {
    for (int32_t i = 0; i < dir_array_->ItemCount(); ++i) {
      if (dir_array_->Item(i).Deleted != 0) {
        WriteItem(i, rec);
        return i;
      }
    }
  }

  TContainerHeader& h = page_file_.Header();
  TPageRecord header;
  if (static_cast<int64_t>(h.DIRPageCount) * entries_per_page_ == h.DIRItemCount) {
    const bool uniform_only = h.DIRPageCount > 8;
    const int32_t near_page =
        h.DIRPageCount == 0 ? h.FirstExtentPageNo : dir_page_nos_.Item(dir_page_nos_.Count() - 1);
    TIntegerArray pages(0, 10, 100);
    if (!free_space_.GetPages(1, near_page, uniform_only, pages) || pages.Count() < 1) {
      last_error_ = kNoFreePagesError;
      return -1;
    }
    const int32_t new_page = pages.Item(0);
    if (h.DIRPageCount == 0) {
      h.FirstDIRPageNo = new_page;
    } else {
      const int32_t last_page = dir_page_nos_.Item(dir_page_nos_.Count() - 1);
      TPageRecord last;
      if (!page_file_.ReadPageOfType(PageTypeDIR, last, last_page, 0)) {
        RaisePage("TDIRManager.AddItem - can not load last page, pageNo = ", last_page,
                  page_file_.LastFailureKind());
      }
      last.NextPageNo = new_page;
      if (!page_file_.WritePage(last, last_page, 0)) {
        RaisePage("TDIRManager.AddItem - can not save last page, pageNo = ", last_page,
                  page_file_.LastFailureKind());
      }
    }
    dir_page_nos_.Add(new_page);
    ++h.DIRPageCount;
  }

  // Nothing is added in memory to a container that cannot save it (a new
  // directory page is refused above already: no pages are given out).
  if (page_file_.ReadOnly()) {
    last_error_ = kPageWriteHeaderError;
    return -1;
  }
  ++h.DIRItemCount;
  dir_array_->Add(rec);
  open_counts_.Add(0);

  const int32_t item_no = dir_array_->ItemCount() - 1;
  const int32_t page_index = dir_page_nos_.Count() - 1;
  const int32_t page_no = dir_page_nos_.Item(page_index);
  if (item_no % entries_per_page_ != 0) {
    if (!page_file_.ReadPageOfType(PageTypeDIR, header, page_no, 0)) {
      RaisePage("TDIRManager.AddItem - can not load  page, pageNo = ", page_no,
                page_file_.LastFailureKind());
    }
  } else {
    header.PageType = PageTypeDIR;
    header.EncryptionType = h.Encrypted;
    header.ChecksumKind = 0;
    header.NextPageNo = page_no;  // the last page links to itself
  }
  if (!SavePage(page_index, header)) {
    RaisePage("TDIRManager.AddItem - can not save page, pageNo = ", page_no,
              page_file_.LastFailureKind());
  }
  page_file_.SaveHeader();
  return item_no;
}

int32_t TDIRManager::CreateEntry(const std::string& path, const std::string& password,
                                 const std::string& question, const std::string& answer) {
  if (path.empty() || path == "\\" || path == "/") return -1;
  TFileRec rec;
  std::string folder;
  std::string name;
  if (SplitPath(path, &folder, &name)) {
    // An empty folder part is the root: the path began with its separator.
    rec.ParentID = folder.empty() ? -1 : dir_array_->FindPath(folder, current_dir_index_);
  } else {
    rec.ParentID = current_dir_index_;
    name = path;
  }
  if (rec.ParentID < -1) return -1;
  rec.FileName = StoredFileName(name);
  if (!password.empty()) {
    rec.OwnEncryption = 1;
    BuildPasswordRecord(&rec.PasswordRecord, password, question, answer);
  }
  rec.FirstMapPageNo = -1;
  rec.FileSize = 0;
  rec.CreationTime = rec.LastWriteTime = rec.LastAccessTime = NowFileTime();
  rec.Attributes = 0;
  rec.OpenBlocked = 0;
  return StoreNewItem(rec);
}

}  // namespace vor
