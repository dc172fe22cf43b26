// TUserFilePageMapManager: reading page maps and the pages of a range.
#include "container/store/page_map.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

#include "common/coding.h"
#include "common/error.h"
#include "container/store/page.h"
#include "container/store/page_file.h"

namespace vor {
namespace {

// Messages shared by Maps and ReadMaps. The first is raised only when the record has no map
// (FirstMapPageNo -1). The second is raised when a map page cannot be read as one. The third
// covers any page number outside the container, a chain that loops, and a size the container
// cannot hold.
constexpr char kInvalidFirstMapPage[] =
    "TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo";
constexpr char kMapReadError[] = "TUserFilePageMapManager.GetMaps - Error on reading map page.";
constexpr char kInvalidChain[] = "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.";

// Pages needed to hold count items at per_page items a page.
int64_t PagesFor(int64_t count, int32_t per_page) {
  // Division rounded up: 10 items at 4 a page give 2 + 1 = 3, while 8 give 2 + 0 = 2. per_page
  // must not be zero.
  return count / per_page + (count % per_page != 0 ? 1 : 0);
}

}  // namespace

TUserFilePageMapManager::TUserFilePageMapManager(TPageFileManager& page_file,
                                                 TFreeSpaceManager& free_space)
    : page_file_(page_file),
      free_space_(free_space),
      map_cache_(0, 10, 25),
      data_cache_(0, 10, 25),
      new_pages_(0, 10, 100) {
  // Each map slot is a 4-byte page number, so a data size of 4000 gives 1000 entries. The floor of
  // 1 keeps PagesFor from dividing by zero when the data size is under 4.
  entries_per_map_page_ = std::max(page_file_.PageDataSize() / 4, 1);
}

TUserFilePageMapManager::~TUserFilePageMapManager() = default;

int32_t TUserFilePageMapManager::PagesForSize(int64_t size) const {
  // A zero or negative size needs no data pages.
  if (size <= 0) return 0;
  const int64_t pages = PagesFor(size, page_file_.PageDataSize());
  // Clamped because page counts are kept as int32 everywhere else.
  return static_cast<int32_t>(std::min<int64_t>(pages, std::numeric_limits<int32_t>::max()));
}

void TUserFilePageMapManager::MakeRoom() {
  // Both caches are emptied together, so a file's map list and data list are present or absent as
  // a pair, which Maps relies on.
  if (map_cache_.Count() >= kCacheLimit || data_cache_.Count() >= kCacheLimit) {
    map_cache_.SetCount(0);
    data_cache_.SetCount(0);
  }
}

void TUserFilePageMapManager::CacheMaps(int32_t first_map_page, const TMaps& maps) {
  // Each cache slot holds the same list objects as maps, so later changes made through maps
  // (DoAppendPages adds to them) are seen through the cache.
  map_cache_.Add(first_map_page, std::make_unique<TCachedList>(TCachedList{maps.map}));
  data_cache_.Add(first_map_page, std::make_unique<TCachedList>(TCachedList{maps.data}));
}

void TUserFilePageMapManager::DropMaps(int32_t first_map_page) {
  // Deletes only the entries that are present, so a file missing from either cache drops without a
  // raise.
  if (map_cache_.IndexOf(first_map_page) >= 0) map_cache_.Delete(first_map_page);
  if (data_cache_.IndexOf(first_map_page) >= 0) data_cache_.Delete(first_map_page);
}

TUserFilePageMapManager::TMaps TUserFilePageMapManager::ReadMaps(const TFileRec& rec) {
  // Every page number read below is bounded by the container's page count from its header.
  const int32_t file_pages = page_file_.Header().FilePageCount;
  const int32_t first = rec.FirstMapPageNo;
  // The record and the chain come from disk: every page number must name a
  // page of the container behind the header, and a file cannot have more
  // data pages than the container has pages.
  auto valid_page = [file_pages](int64_t page) { return page >= 1 && page < file_pages; };
  if (!valid_page(first)) throw EVorError(kInvalidChain, ErrorKind::kDamaged);
  // Data pages follow from the size: FileSize 10000 at 4000 bytes a page gives 3.
  const int64_t d = rec.FileSize <= 0 ? 0 : PagesFor(rec.FileSize, page_file_.PageDataSize());
  if (d > file_pages) throw EVorError(kInvalidChain, ErrorKind::kDamaged);
  // Map pages needed: those 3 data pages at 1000 entries a page fit in 1.
  const int64_t m = PagesFor(d, entries_per_map_page_);

  TMaps maps{std::make_shared<TIntegerArray>(0, 10, 25),
             std::make_shared<TIntegerArray>(0, 10, 25)};
  // An empty file still owns its first map page. It is listed with no data pages and is not read.
  if (m == 0) {
    maps.map->Add(first);
    return maps;
  }
  TPageRecord page;
  page_file_.InitPage(page);
  // Holds the map pages seen so far, so a chain that links back to one of them is caught instead
  // of looping forever.
  std::unordered_set<int32_t> visited;
  int32_t page_no = first;
  int64_t k = 0;
  for (int64_t i = 0; i < m; ++i) {
    // A page that cannot be read as a map page makes the whole map unusable.
    if (!page_file_.ReadPageOfType(PageTypeUFPM, page, page_no, -1))
      throw EVorError(kMapReadError, ErrorKind::kDamaged);
    maps.map->Add(page_no);
    visited.insert(page_no);
    // The slot loop stops at the file's last data page: with d = 1500 and 1000 entries, the second
    // map page gives only slots 0 to 499.
    for (int32_t slot = 0; slot < entries_per_map_page_ && k + slot < d; ++slot) {
      // The page number for slot n sits at byte 4n of the page's data area.
      const int32_t data_page = DecodeFixedI32(page.pData + 4 * slot);
      if (!valid_page(data_page)) throw EVorError(kInvalidChain, ErrorKind::kDamaged);
      maps.data->Add(data_page);
    }
    k += entries_per_map_page_;
    page_no = page.NextPageNo;
    // The link is checked only while more data pages are due, so the last map page's NextPageNo is
    // never followed.
    if (k < d && (!valid_page(page_no) || visited.count(page_no) != 0)) {
      throw EVorError(kInvalidChain, ErrorKind::kDamaged);
    }
  }
  return maps;
}

TUserFilePageMapManager::TMaps TUserFilePageMapManager::Maps(const TFileRec& rec) {
  const int32_t first = rec.FirstMapPageNo;
  // -1 marks a file that has no map yet; asking for its lists is a misuse, not damage.
  if (first == -1) throw EVorError(kInvalidFirstMapPage, ErrorKind::kMisuse);
  TCachedList* map = map_cache_.Find(first);
  TCachedList* data = data_cache_.Find(first);
  TMaps maps;
  // A reread happens only when the map list is missing. A map list found without its data list
  // leads to the data-list raise below.
  if (map == nullptr) {
    maps = ReadMaps(rec);
    DropMaps(first);  // a data list cached without its map list
    CacheMaps(first, maps);
  } else {
    maps.map = map->list;
    maps.data = data != nullptr ? data->list : nullptr;
  }
  if (maps.map == nullptr) {
    throw EVorError("TUserFilePageMapManager.GetMaps - Cannot find UFPM page map",
                    ErrorKind::kDamaged);
  }
  if (maps.data == nullptr) {
    throw EVorError("TUserFilePageMapManager.GetMaps - Cannot find user file page map",
                    ErrorKind::kDamaged);
  }
  // Checks that the lists belong to this record: the chain must start at the record's own first
  // map page.
  if (maps.map->Count() == 0 || maps.map->Item(0) != first) {
    throw EVorError("TUserFilePageMapManager.GetMaps - UFPMMap.Items[0] <> FirstMapPageNo",
                    ErrorKind::kDamaged);
  }
  return maps;
}

void TUserFilePageMapManager::GetMaps(const TFileRec& rec,
                                      std::shared_ptr<const TIntegerArray>* map_pages,
                                      std::shared_ptr<const TIntegerArray>* data_pages) {
  // When this is the outermost operation, the caches may be emptied here, before any list is
  // taken.
  Operation op(*this);
  TMaps maps = Maps(rec);
  *map_pages = maps.map;
  *data_pages = maps.data;
}

bool TUserFilePageMapManager::GetPagesForRange(TFileRec& rec, bool grow, int64_t position,
                                               int64_t count, TIntegerArray* pages) {
  Operation op(*this);
  // A negative range, or one whose end would overflow int64, covers no page and counts as success.
  if (position < 0 || count < 0 || count > std::numeric_limits<int64_t>::max() - position) {
    pages->SetCount(0);
    return true;
  }
  const int64_t end = position + count;
  bool ok = true;
  // A file without a map gets one only when grow is set. Its pages are zero-filled because
  // init_pages is passed as true.
  if (rec.FirstMapPageNo == -1 && grow) ok = DoResizeFile(rec, true, end);
  if (ok && rec.FirstMapPageNo != -1) {
    // Reads and checks the chain even when no growth follows, so a damaged map raises here.
    Maps(rec);
    if (rec.FileSize < end && grow) ok = DoResizeFile(rec, true, end);
  }
  if (!ok) return false;
  pages->SetCount(0);
  if (rec.FirstMapPageNo == -1) return true;
  // The lists as they stand after any growth.
  const TMaps maps = Maps(rec);
  const int32_t data_size = page_file_.PageDataSize();
  // First and last page index: with 4000-byte pages, position 3900 and count 200 give end 4100,
  // first 0, last 1. If end is exactly 8000, last is 2. The Count bound stops the loop at the
  // file's own pages.
  const int64_t first = position / data_size;
  const int64_t last = end / data_size;
  for (int64_t i = first; i <= last && i < maps.data->Count(); ++i) {
    pages->Add(maps.data->Item(static_cast<int32_t>(i)));
  }
  return ok;
}

}  // namespace vor
