// TUserFilePageMapManager: growing and truncating page maps (page_map.h).
// Kept apart from reading them (page_map.cpp) so that a program that never
// writes a container links none of it; the installer program links
// container/store/read_only instead.
#include <algorithm>
#include <memory>

#include "common/coding.h"
#include "common/error.h"
#include "common/result_code.h"
#include "container/store/allocation_maps.h"
#include "container/store/page.h"
#include "container/store/page_file.h"
#include "container/store/page_map.h"

namespace vor {
namespace {

// Pages needed to hold count items at per_page items a page.
int64_t PagesFor(int64_t count, int32_t per_page) {
  // Division rounded up, as in page_map.cpp: 2500 items at 1000 a page need 3 pages. per_page must
  // not be zero.
  return count / per_page + (count % per_page != 0 ? 1 : 0);
}

}  // namespace

bool TUserFilePageMapManager::WriteMapPages(int32_t first, int32_t count, const TIntegerArray& data,
                                            const TIntegerArray& map) {
  // Each map page is rebuilt whole from the lists rather than patched. Page i lists data entries
  // i*E to i*E+E-1, where E is the number of entries per map page.
  TPageRecord page;
  page_file_.InitPage(page);
  page.PageType = PageTypeUFPM;
  page.EncryptionType = EncryptionNone;
  page.ChecksumKind = 0;
  const int32_t data_size = page_file_.PageDataSize();
  bool ok = true;
  for (int32_t i = first; i < first + count; ++i) {
    // Links to the next map page in the list; the last one gets -1, which ends the chain.
    page.NextPageNo = i + 1 < map.Count() ? map.Item(i + 1) : -1;
    // Clears the slots left from the previous page, so the unused slots of a partly filled page
    // are zero.
    std::fill(page.pData, page.pData + data_size, 0);
    // Computed in 64 bits so that i times the entries per page cannot overflow int32.
    const int64_t base = static_cast<int64_t>(i) * entries_per_map_page_;
    for (int32_t slot = 0; slot < entries_per_map_page_ && base + slot < data.Count(); ++slot) {
      EncodeFixedI32(page.pData + 4 * slot, data.Item(static_cast<int32_t>(base + slot)));
    }
    // A failed write does not stop the rest; the failure is reported once, at the end.
    if (!page_file_.WritePage(page, map.Item(i), data_size)) ok = false;
  }
  return ok;
}

bool TUserFilePageMapManager::AppendPages(TFileRec& rec, int32_t page_count, bool init_pages) {
  Operation op(*this);
  return DoAppendPages(rec, page_count, init_pages);
}

bool TUserFilePageMapManager::DoAppendPages(TFileRec& rec, int32_t page_count, bool init_pages) {
  if (page_count <= 0) {
    throw EVorError("TUserFilePageMapManager.AppendPages - PageCount <= 0.", ErrorKind::kMisuse);
  }
  const bool new_map = rec.FirstMapPageNo == -1;
  TMaps maps;
  int32_t old_map_count = 0;
  int32_t rewrite_first = 0;
  int32_t rewrite_count = 0;
  if (new_map) {
    // A new map takes every map page it needs at once, from near page 1: 2500 data pages at 1000
    // entries need 3. All of them are written.
    const int64_t m = PagesFor(page_count, entries_per_map_page_);
    auto map = std::make_shared<TIntegerArray>(0, 10, 25);
    if (!free_space_.GetPages(static_cast<int32_t>(m), 1, false, *map)) {
      last_error_ = kNoFreePagesError;
      return false;
    }
    maps = TMaps{map, std::make_shared<TIntegerArray>(0, 10, 25)};
    rewrite_count = map->Count();
  } else {
    maps = Maps(rec);
    const int64_t d = maps.data->Count();
    old_map_count = maps.map->Count();
    // Extra map pages needed. For example, 1500 data pages at 1000 entries already use 2 map
    // pages; adding 700 makes 2200, which needs 3, so 1 more.
    const int64_t needed = PagesFor(d + page_count, entries_per_map_page_) - old_map_count;
    if (needed > 0) {
      // New map pages are sought just after the file's current last map page.
      const int32_t near_page = maps.map->Item(old_map_count - 1) + 1;
      if (!free_space_.GetPages(static_cast<int32_t>(needed), near_page, false, new_pages_)) {
        last_error_ = kNoFreePagesError;
        return false;
      }
      for (int32_t i = 0; i < new_pages_.Count(); ++i) maps.map->Add(new_pages_.Item(i));
      // The old last map page is rewritten as well, because its NextPageNo changes from -1 to the
      // first new page and its free slots take new entries.
      rewrite_first = old_map_count - 1;
      rewrite_count = static_cast<int32_t>(needed) + 1;
    } else {
      rewrite_first = old_map_count - 1;
      // No new map page is needed: only the last map page gains entries.
      rewrite_count = 1;
    }
  }

  // The data pages, near the file's last one.
  const int32_t d = maps.data->Count();
  // Data pages are sought just after the file's last data page, or from page 1 for a file with
  // none.
  const int32_t near_page = d > 0 ? maps.data->Item(d - 1) + 1 : 1;
  // uniform_only becomes true once the file would hold more pages than the header's
  // ExtentPageCount.
  const bool uniform_only =
      static_cast<int64_t>(d) + page_count > page_file_.Header().ExtentPageCount;
  if (!free_space_.GetPages(page_count, near_page, uniform_only, new_pages_)) {
    last_error_ = kNoFreePagesError;
    // Give back the map pages taken for this call, so that nothing changes.
    TIntegerArray unused(0, 10, 100);
    // These are the map pages taken by this call: all of them for a new map (old_map_count 0),
    // otherwise the ones appended above.
    for (int32_t i = old_map_count; i < maps.map->Count(); ++i) unused.Add(maps.map->Item(i));
    // A new map's lists are not cached yet and are simply dropped, so only an existing map's list
    // needs trimming.
    if (!new_map) maps.map->SetCount(old_map_count);
    if (unused.Count() > 0) free_space_.FreePages(unused);
    return false;
  }
  // The map is cached and recorded only after the data pages are allocated, so a failed call
  // leaves FirstMapPageNo at -1.
  if (new_map) {
    rec.FirstMapPageNo = maps.map->Item(0);
    // Clears whatever was cached under that page number, so the pair added next is the only one.
    DropMaps(rec.FirstMapPageNo);
    CacheMaps(rec.FirstMapPageNo, maps);
  }
  // The data list is shared with the cache, so the cached list now holds the new pages too.
  for (int32_t i = 0; i < new_pages_.Count(); ++i) maps.data->Add(new_pages_.Item(i));

  // Only the map pages whose contents changed are written: the old last one and the new ones, or
  // all of them for a new map.
  if (!WriteMapPages(rewrite_first, rewrite_count, *maps.data, *maps.map)) {
    // The map on disk no longer matches the cache: forget the cached lists
    // and report the failure.
    last_error_ = page_file_.LastError();
    DropMaps(rec.FirstMapPageNo);
    return false;
  }
  if (init_pages) {
    TPageRecord page;
    page_file_.InitPage(page);
    page.PageType = PageTypeData;
    page.EncryptionType = EncryptionNone;
    page.ChecksumKind = 0;
    const int32_t data_size = page_file_.PageDataSize();
    for (int32_t i = 0; i < new_pages_.Count(); ++i) {
      std::fill(page.pData, page.pData + data_size, 0);
      // Data pages are not chained; each is written with NextPageNo -1. The results of these
      // writes are not checked.
      page.NextPageNo = -1;
      page_file_.WritePage(page, new_pages_.Item(i), data_size);
    }
  }
  return true;
}

void TUserFilePageMapManager::DeletePagesFromEOF(TFileRec& rec, int32_t count) {
  Operation op(*this);
  DoDeletePagesFromEOF(rec, count);
}

void TUserFilePageMapManager::DoDeletePagesFromEOF(TFileRec& rec, int32_t count) {
  if (rec.FirstMapPageNo == -1) {
    throw EVorError("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.",
                    ErrorKind::kMisuse);
  }
  TMaps maps = Maps(rec);
  const int32_t d = maps.data->Count();
  // Clamped: a count above the file's page count removes every page, and a negative count removes
  // none.
  count = std::clamp(count, 0, d);
  // Map pages to keep: removing 1500 of 2200 pages leaves 700, which need 1 map page at 1000
  // entries. Removing all of them leaves 0.
  const int32_t keep = static_cast<int32_t>(PagesFor(d - count, entries_per_map_page_));

  // new_pages_ is reused to gather every page being freed: first the map pages past keep, then the
  // trailing data pages.
  new_pages_.SetCount(0);
  if (keep < maps.map->Count()) {
    for (int32_t i = keep; i < maps.map->Count(); ++i) new_pages_.Add(maps.map->Item(i));
    maps.map->SetCount(keep);
  }
  for (int32_t i = d - count; i < d; ++i) new_pages_.Add(maps.data->Item(i));
  maps.data->SetCount(d - count);
  free_space_.FreePages(new_pages_);

  // With no data pages left, the first map page has been freed too, so the cached lists are
  // dropped and the record is marked as having no map.
  if (keep <= 0) {
    DropMaps(rec.FirstMapPageNo);
    rec.FirstMapPageNo = -1;
  } else {
    // Only the last kept map page is rewritten: its link becomes -1 and its dropped slots become
    // zero.
    WriteMapPages(keep - 1, 1, *maps.data, *maps.map);
  }
}

bool TUserFilePageMapManager::ResizeFile(TFileRec& rec, bool init_pages, int64_t new_size) {
  Operation op(*this);
  return DoResizeFile(rec, init_pages, new_size);
}

bool TUserFilePageMapManager::DoResizeFile(TFileRec& rec, bool init_pages, int64_t new_size) {
  if (rec.FirstMapPageNo == -1) {
    if (new_size == 0) return true;
    // A file without a map gets one sized for new_size.
    return DoAppendPages(rec, PagesForSize(new_size), init_pages);
  }
  TMaps maps = Maps(rec);
  const int32_t need = PagesForSize(new_size);
  const int32_t have = maps.data->Count();
  // The equality test comes after Maps, so the chain is read and checked even when nothing
  // changes.
  if (new_size == rec.FileSize) return true;
  // A read-only container cannot save freed pages: refuse before the maps
  // in memory change, so that they keep matching the disk.
  if (need < have && page_file_.ReadOnly()) {
    last_error_ = kPageWriteHeaderError;
    return false;
  }
  if (new_size < rec.FileSize) {
    // Pages are freed only when fewer are needed. Shrinking within the last page frees nothing,
    // and the call still succeeds.
    if (have > need) DoDeletePagesFromEOF(rec, have - need);
    return true;
  }
  const int32_t add = need - have;
  // Growing within the pages already held needs nothing: 3 pages of 4000 bytes hold up to 12000
  // bytes.
  if (add <= 0) return true;
  return DoAppendPages(rec, add, init_pages);
}

}  // namespace vor
