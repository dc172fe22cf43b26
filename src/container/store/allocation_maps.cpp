// TFreeSpaceManager: loading the allocation maps and reading their bits.
#include "container/store/allocation_maps.h"

#include <algorithm>
#include <string>

#include "common/error.h"

namespace vor {

namespace {

// Most failures here are maps or counts found damaged on disk.
[[noreturn]] void Raise(const std::string& message, ErrorKind kind = ErrorKind::kDamaged) {
  throw EVorError(message, kind);
}

}  // namespace

TFreeSpaceManager::TFreeSpaceManager(TPageFileManager& page_file) : page_file_(page_file) {
  const TContainerHeader& h = page_file_.Header();
  const int32_t d = page_file_.PageDataSize();
  const int32_t e = h.ExtentPageCount;
  // The page boundaries of the PFS map only coincide with the pages it
  // describes when E divides the bits of a page; other counts are refused.
  if (e < 1 || d < 1 || (8 * d) % e != 0) {
    Raise("TFreeSpaceManager.Create - unsupported extent page count, ExtentPageCount = " +
          std::to_string(e));
  }
  extent_page_count_ = e;
  pfs_bytes_per_page_ = (8 * d - (8 * d) % e) / 8;
  extents_per_pfs_page_ = 8 * pfs_bytes_per_page_ / e;
  gam_bytes_per_page_ = (8 * d - (8 * d) % extents_per_pfs_page_) / 8;
  extents_per_gam_page_ = 8 * gam_bytes_per_page_;
  if (h.FirstExtentPageNo != 1 || h.FilePageCount < 1 || h.PFSPageCount < 0 || h.GAMPageCount < 0) {
    Raise("TFreeSpaceManager.Create - invalid page counts in the header!");
  }
  extent_count_ = (h.FilePageCount - h.FirstExtentPageNo) / e;

  if (static_cast<int64_t>(h.PFSPageCount) * extents_per_pfs_page_ < extent_count_) {
    Raise("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
  }
  if (static_cast<int64_t>(h.GAMPageCount) * extents_per_gam_page_ < extent_count_) {
    Raise("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
  }
  // A map page beyond the last extent would lie where a later extent puts
  // file pages (or beyond the end); such a header is damaged.
  const int64_t pfs_needed =
      (static_cast<int64_t>(extent_count_) + extents_per_pfs_page_ - 1) / extents_per_pfs_page_;
  const int64_t gam_needed =
      (static_cast<int64_t>(extent_count_) + extents_per_gam_page_ - 1) / extents_per_gam_page_;
  if (h.PFSPageCount > pfs_needed || h.GAMPageCount > gam_needed) {
    Raise("TFreeSpaceManager.Create - more map pages than extents!");
  }

  LoadPFS();
  LoadGAM();
  free_extent_count_ = CountBits(gam_map_, extent_count_);
  mixed_extent_count_ = CountBits(sgam_map_, extent_count_);
}

// --- bits ---

bool TFreeSpaceManager::GetBit(const std::vector<uint8_t>& map, int64_t bit) {
  const uint64_t byte = static_cast<uint64_t>(bit) >> 3;
  if (bit < 0 || byte >= map.size()) Raise("TFreeSpaceManager - map bit out of range");
  return ((map[byte] >> (bit & 7)) & 1) != 0;
}

void TFreeSpaceManager::SetBit(std::vector<uint8_t>& map, int64_t bit, bool value) {
  const uint64_t byte = static_cast<uint64_t>(bit) >> 3;
  if (bit < 0 || byte >= map.size()) Raise("TFreeSpaceManager - map bit out of range");
  const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
  if (value) {
    map[byte] |= mask;
  } else {
    map[byte] &= static_cast<uint8_t>(~mask);
  }
}

int32_t TFreeSpaceManager::CountBits(const std::vector<uint8_t>& map, int32_t bits) const {
  int32_t n = 0;
  for (int32_t i = 0; i < bits; ++i) n += GetBit(map, i) ? 1 : 0;
  return n;
}

bool TFreeSpaceManager::IsMapPage(int32_t r) const {
  const int64_t pfs_span = static_cast<int64_t>(extents_per_pfs_page_) * extent_page_count_;
  const int64_t gam_span = static_cast<int64_t>(extents_per_gam_page_) * extent_page_count_;
  const int64_t in_gam = r % gam_span;
  return r % pfs_span == 0 || in_gam == kFirstGAMPageNo - 1 || in_gam == kFirstGAMPageNo;
}

// --- loading and saving ---

bool TFreeSpaceManager::LoadMapPage(std::vector<uint8_t>& map, int64_t page_no, int32_t bytes,
                                    uint8_t page_type) {
  if (page_no > INT32_MAX) return false;
  // The map grows page by page, so a damaged count ends at the first page
  // that cannot be read instead of sizing the map up front.
  const size_t slice = map.size();
  map.resize(slice + static_cast<size_t>(bytes));
  TPageRecord page;
  page.pData = map.data() + slice;
  return page_file_.ReadPageOfType(page_type, page, static_cast<int32_t>(page_no), bytes);
}

void TFreeSpaceManager::LoadPFS() {
  const int32_t count = page_file_.Header().PFSPageCount;
  const int64_t span = static_cast<int64_t>(extents_per_pfs_page_) * extent_page_count_;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t p = kFirstPFSPageNo + i * span;
    if (!LoadMapPage(pfs_map_, p, pfs_bytes_per_page_, PageTypePFS)) {
      Raise("TFreeSpaceManager.LoadPFS - can not load page, pageNo = " + std::to_string(p));
    }
    pfs_page_map_.Add(static_cast<int32_t>(p));
  }
}

void TFreeSpaceManager::LoadGAM() {
  const int32_t count = page_file_.Header().GAMPageCount;
  const int64_t span = static_cast<int64_t>(extents_per_gam_page_) * extent_page_count_;
  for (int32_t j = 0; j < count; ++j) {
    const int64_t p = kFirstGAMPageNo + j * span;
    if (!LoadMapPage(gam_map_, p, gam_bytes_per_page_, PageTypeGAM)) {
      Raise("TFreeSpaceManager.LoadGAM - can not load page, pageNo = " + std::to_string(p));
    }
    if (!LoadMapPage(sgam_map_, p + 1, gam_bytes_per_page_, PageTypeSGAM)) {
      Raise("TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = " +
            std::to_string(p + 1));
    }
    gam_page_map_.Add(static_cast<int32_t>(p));
  }
}

}  // namespace vor
