// TFreeSpaceManager: allocating and freeing pages and saving the map pages
// that changed (allocation_maps.h). Kept apart from loading the maps
// (allocation_maps.cpp) so that a program that never writes a container
// links none of it: only the directory's and the page maps' changes call it,
// and such a program links their read_only stand-ins.
#include <algorithm>
#include <string>

#include "common/error.h"
#include "container/store/allocation_maps.h"
#include "container/store/page.h"

namespace vor {

namespace {

// Failures default to damage; misused flag arrays raise kGeneral, and failed writes raise the page
// file's own failure kind.
[[noreturn]] void Raise(const std::string& message, ErrorKind kind = ErrorKind::kDamaged) {
  throw EVorError(message, kind);
}

}  // namespace

// Slice number slice starts at slice * bytes in map, so slice 2 of 4000-byte slices is written
// from offset 8000, unencrypted and with no next page.
void TFreeSpaceManager::SaveMapPage(std::vector<uint8_t>& map, int32_t slice, int32_t bytes,
                                    int32_t page_no, uint8_t page_type, const char* message) {
  TPageRecord page;
  page.NextPageNo = -1;
  page.PageType = page_type;
  page.EncryptionType = EncryptionNone;
  page.ChecksumKind = 0;
  page.pData = map.data() + static_cast<size_t>(slice) * static_cast<size_t>(bytes);
  if (!page_file_.WritePage(page, page_no, bytes)) {
    Raise(message + std::to_string(page_no), page_file_.LastFailureKind());
  }
}

void TFreeSpaceManager::SavePFS(const TIntegerArray& flags) {
  // A flag count that differs from the loaded PFS pages is the caller's error, hence kGeneral
  // rather than damage.
  if (flags.Count() != pfs_page_map_.Count()) {
    Raise("TFreeSpaceManager.SavePFS - pages.ItemCount <> PFSPageMap.ItemCount!",
          ErrorKind::kGeneral);
  }
  for (int32_t i = 0; i < flags.Count(); ++i) {
    if (flags[i] != 1) continue;
    SaveMapPage(pfs_map_, i, pfs_bytes_per_page_, pfs_page_map_[i], PageTypePFS,
                "TFreeSpaceManager.SavePFS - can not save page, pageNo = ");
  }
}

void TFreeSpaceManager::SaveGAM(const TIntegerArray& flags) {
  if (flags.Count() != gam_page_map_.Count()) {
    Raise("TFreeSpaceManager.SaveGAM - pages.ItemCount <> GAMPageMap.ItemCount!",
          ErrorKind::kGeneral);
  }
  for (int32_t j = 0; j < flags.Count(); ++j) {
    if (flags[j] != 1) continue;
    // GAM and SGAM slices share size and index, so pair j goes to page gam_page_map_[j] and the
    // page right behind it.
    SaveMapPage(gam_map_, j, gam_bytes_per_page_, gam_page_map_[j], PageTypeGAM,
                "TFreeSpaceManager.SaveGAM - can not save page, pageNo = ");
    SaveMapPage(sgam_map_, j, gam_bytes_per_page_, gam_page_map_[j] + 1, PageTypeSGAM,
                "TFreeSpaceManager.SaveGAM - can not save SGAM page, pageNo = ");
  }
}

// --- allocation ---

void TFreeSpaceManager::TakeFromExtent(Request& request, int32_t e) {
  const int32_t first = page_file_.Header().FirstExtentPageNo;
  // Pages are counted relative to FirstExtentPageNo: with E = 8, extent 3 spans r = 24 to 31 and
  // hands out pages 25 to 32.
  const int32_t begin = e * extent_page_count_;
  const int32_t last = begin + extent_page_count_ - 1;
  for (int32_t r = begin; r <= last && request.pages.Count() < request.count; ++r) {
    if (!GetBit(pfs_map_, r)) continue;
    SetBit(pfs_map_, r, false);
    // Flags the PFS page that holds extent e's bits: with 4000 extents per PFS page, extent 9000
    // flags page index 2.
    request.pfs_flags.SetItem(e / extents_per_pfs_page_, 1);
    request.pages.Add(first + r);
    // Reaching the last page means every free page before it in the extent was taken in this same
    // pass.
    if (r == last) {
      // The extent's last page is taken: it is used up.
      if (GetBit(sgam_map_, e)) --mixed_extent_count_;
      SetBit(gam_map_, e, false);
      SetBit(sgam_map_, e, false);
      request.gam_flags.SetItem(e / extents_per_gam_page_, 1);
    }
  }
}

// Replays AddExtents on copies of the map page counts. An extent that starts a new PFS page, or a
// GAM/SGAM pair, is mixed and yields E - 1 or E - 3 pages, but nothing to a uniform_only request.
// A plain extent yields all E.
int64_t TFreeSpaceManager::ExtentsNeeded(int32_t shortfall, bool uniform_only) const {
  const TContainerHeader& h = page_file_.Header();
  int64_t pfs_pages = h.PFSPageCount;
  int64_t gam_pages = h.GAMPageCount;
  int64_t added = 0;
  int64_t gained = 0;
  // This is the number of extents that fit before a page number passes INT32_MAX: with E = 8,
  // FirstExtentPageNo 1 and no extents, it is 268435455.
  const int64_t limit =
      (static_cast<int64_t>(INT32_MAX) - h.FirstExtentPageNo) / extent_page_count_ - extent_count_;
  while (gained < shortfall) {
    if (added >= limit) return -1;
    const int64_t x = extent_count_ + added;
    const bool new_pfs = x == extents_per_pfs_page_ * pfs_pages;
    const bool new_gam = x == extents_per_gam_page_ * gam_pages;
    // The constructor makes a GAM page's extent count a multiple of a PFS page's, so each new GAM
    // pair also falls on a new PFS page.
    if (new_pfs || new_gam) {
      ++pfs_pages;
      if (new_gam) ++gam_pages;
      if (!uniform_only) gained += extent_page_count_ - (new_gam ? 3 : 1);
    } else {
      gained += extent_page_count_;
    }
    ++added;
  }
  return added;
}

// Its loop matches ExtentsNeeded step for step, so after this check no extent or page number here
// passes INT32_MAX, and a refusal changes nothing.
int32_t TFreeSpaceManager::AddExtents(Request& request, int32_t shortfall) {
  // Refuse before touching the maps when the extents would take the page
  // numbers past the largest signed 32-bit value.
  if (ExtentsNeeded(shortfall, request.uniform_only) < 0) return -1;

  TContainerHeader& h = page_file_.Header();
  const int32_t e = extent_page_count_;
  const int32_t base = extent_count_;
  int32_t added = 0;
  int64_t gained = 0;
  while (gained < shortfall) {
    const int32_t x = base + added;
    const bool new_pfs =
        static_cast<int64_t>(x) == static_cast<int64_t>(extents_per_pfs_page_) * h.PFSPageCount;
    const bool new_gam =
        static_cast<int64_t>(x) == static_cast<int64_t>(extents_per_gam_page_) * h.GAMPageCount;
    if (new_pfs || new_gam) {
      // The extent's first page holds a new PFS page.
      ++h.PFSPageCount;
      pfs_map_.resize(pfs_map_.size() + static_cast<size_t>(pfs_bytes_per_page_), 0xFF);
      // The new page lies one span after the previous PFS page, where LoadPFS looks for it: with
      // 4000 extents per page and E = 8, the second is page 32001.
      const int32_t pfs_page =
          pfs_page_map_.Count() == 0
              ? kFirstPFSPageNo
              : pfs_page_map_[pfs_page_map_.Count() - 1] + extents_per_pfs_page_ * e;
      pfs_page_map_.Add(pfs_page);
      request.pfs_flags.Add(1);
      // With its bit clear, the PFS page is never handed out, and FreePages never finds this
      // extent all free.
      SetBit(pfs_map_, static_cast<int64_t>(x) * e, false);
      if (new_gam) {
        // Its second and third pages hold a new GAM/SGAM pair; the extent is
        // mixed.
        ++h.GAMPageCount;
        // New GAM slices start with every extent open and new SGAM slices with none mixed; only
        // this extent is then made mixed.
        gam_map_.resize(gam_map_.size() + static_cast<size_t>(gam_bytes_per_page_), 0xFF);
        sgam_map_.resize(sgam_map_.size() + static_cast<size_t>(gam_bytes_per_page_), 0x00);
        SetBit(gam_map_, x, false);
        SetBit(sgam_map_, x, true);
        // Relative pages x * E + 1 and x * E + 2 are absolute pages 2 + j * span and 3 + j * span,
        // the GAM and SGAM places.
        SetBit(pfs_map_, static_cast<int64_t>(x) * e + 1, false);
        SetBit(pfs_map_, static_cast<int64_t>(x) * e + 2, false);
        const int32_t gam_page =
            gam_page_map_.Count() == 0
                ? kFirstGAMPageNo
                : gam_page_map_[gam_page_map_.Count() - 1] + extents_per_gam_page_ * e;
        gam_page_map_.Add(gam_page);
        request.gam_flags.Add(1);
        // A uniform_only request gains nothing from a mixed extent, so it keeps adding extents
        // until plain ones cover the shortfall.
        if (!request.uniform_only) gained += e - 3;
      } else if (!request.uniform_only) {
        gained += e - 1;
      }
      ++mixed_extent_count_;
    } else {
      gained += e;
      ++free_extent_count_;
    }
    ++added;
  }
  // Only the maps and the header counts grow here; GetPages then grows the file with AddPages.
  extent_count_ = base + added;
  return added;
}

bool TFreeSpaceManager::GetPages(int32_t count, int32_t near_page, bool uniform_only,
                                 TIntegerArray& pages) {
  pages.SetCount(0);
  // A read-only container cannot save its maps: it has no pages to give, and
  // the maps in memory stay as they are on disk.
  if (page_file_.ReadOnly()) return false;
  // AddExtents appends a flag for each map page it adds, keeping the counts that SaveGAM and
  // SavePFS check.
  Request request{count, uniform_only, pages, TIntegerArray(pfs_page_map_.Count(), 1, 10),
                  TIntegerArray(gam_page_map_.Count(), 1, 10)};
  const int32_t first = page_file_.Header().FirstExtentPageNo;
  auto serves = [&](int32_t e) {
    return GetBit(gam_map_, e) || (!uniform_only && GetBit(sgam_map_, e));
  };

  // The extent of near_page first (a page number before the allocation
  // area names no extent).
  int64_t near_extent = (static_cast<int64_t>(near_page) - first) / extent_page_count_;
  int32_t j = 0;
  if (near_extent >= 0 && near_extent < extent_count_) {
    j = static_cast<int32_t>(near_extent);
    // The near extent gives up its free pages whatever its GAM and SGAM bits say.
    TakeFromExtent(request, j);
  }
  // Then the open (and mixed) extents from the front, when there are any.
  if ((uniform_only && free_extent_count_ > 0) ||
      (!uniform_only && (mixed_extent_count_ > 0 || free_extent_count_ > 0))) {
    // j keeps the place where this scan stopped (or the near extent when the scan is skipped). The
    // scan after AddExtents resumes there and so reaches the appended extents.
    for (j = 0; j < extent_count_ && pages.Count() < count; ++j) {
      if (serves(j)) TakeFromExtent(request, j);
    }
  }
  bool result = true;
  if (pages.Count() < count) {
    const int32_t added = AddExtents(request, count - pages.Count());
    // AddExtents changed nothing, but pages taken by the scans stay cleared in memory and are not
    // saved.
    if (added < 0) {
      result = false;
    } else if (added == 0) {
      Raise("TFreeSpaceManager.GetPages - AddExtents does not append any extents.",
            ErrorKind::kGeneral);
    } else if (!page_file_.AddPages(extent_page_count_ * added)) {
      result = false;
    } else {
      for (; j < extent_count_ && pages.Count() < count; ++j) {
        if (serves(j)) TakeFromExtent(request, j);
      }
      if (pages.Count() < count) {
        Raise("TFreeSpaceManager.GetPages - AddExtents appends too small pages.",
              ErrorKind::kGeneral);
      }
    }
  }
  if (result) {
    // The file is grown until the highest page handed out exists: max_page 1000 with FilePageCount
    // 990 adds 11 pages.
    int32_t max_page = 0;
    for (int32_t i = 0; i < pages.Count(); ++i) max_page = std::max(max_page, pages[i]);
    const int32_t file_pages = page_file_.Header().FilePageCount;
    if (max_page > file_pages - 1) result = page_file_.AddPages(max_page - file_pages + 1);
    if (result) {
      // The maps are written only once the file holds every page they mark as used; any failure
      // saves nothing.
      SaveGAM(request.gam_flags);
      SavePFS(request.pfs_flags);
    }
  }
  return result;
}

void TFreeSpaceManager::FreePages(const TIntegerArray& pages) {
  const TContainerHeader& h = page_file_.Header();
  const int32_t e = extent_page_count_;
  std::vector<int32_t> touched;
  TIntegerArray pfs_flags(pfs_page_map_.Count(), 1, 10);
  TIntegerArray gam_flags(gam_page_map_.Count(), 1, 10);
  for (int32_t i = 0; i < pages.Count(); ++i) {
    const int32_t p = pages[i];
    if (p < h.FirstExtentPageNo || p >= h.FilePageCount) continue;
    const int32_t r = p - h.FirstExtentPageNo;
    const int32_t extent = r / e;
    // Pages past the last whole extent and the map pages themselves are
    // never handed out, so they are never freed either.
    if (extent >= extent_count_ || IsMapPage(r)) continue;
    SetBit(pfs_map_, r, true);
    touched.push_back(extent);
    pfs_flags.SetItem(extent / extents_per_pfs_page_, 1);
  }
  // Each touched extent is checked once, however many of its pages were freed.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  for (const int32_t extent : touched) {
    bool all_free = true;
    // An extent that holds map pages keeps their bits clear, so it never passes this test.
    for (int32_t r = extent * e; r < (extent + 1) * e && all_free; ++r) {
      all_free = GetBit(pfs_map_, r);
    }
    if (!all_free) continue;
    // A fully free extent becomes open and stops being mixed, so it serves uniform_only requests
    // again.
    if (GetBit(sgam_map_, extent)) --mixed_extent_count_;
    SetBit(gam_map_, extent, true);
    SetBit(sgam_map_, extent, false);
    gam_flags.SetItem(extent / extents_per_gam_page_, 1);
    ++free_extent_count_;
  }
  SaveGAM(gam_flags);
  SavePFS(pfs_flags);
}

}  // namespace vor
