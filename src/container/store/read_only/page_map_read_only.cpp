// Growing and truncating page maps, for a program that never writes a
// container (the installer, which opens its own container read-only).
// Linked into such a program as an object of its own, these definitions come
// before the store library's, so the library member with the real ones
// (page_map_write.cpp) is never linked, and with it neither the map pages'
// writing nor the allocation maps' changes.
//
// A size that keeps the file's page count needs no change of its map and
// succeeds as on a container opened read-only; any other is refused before
// a list in memory changes: false, LastError kPageWriteHeaderError and the
// page file's LastFailureKind kReadOnly. The map is read (and checked) as
// ever on the way.
//
// A program that links this object and also names another symbol of the
// real member fails to link (these would be defined twice), so the two can
// never be mixed silently.
#include <cstdint>

#include "common/result_code.h"
#include "container/store/page_file.h"
#include "container/store/page_map.h"

namespace vor {

bool TUserFilePageMapManager::ResizeFile(TFileRec& rec, bool init_pages, int64_t new_size) {
  Operation op(*this);
  return DoResizeFile(rec, init_pages, new_size);
}

bool TUserFilePageMapManager::DoResizeFile(TFileRec& rec, bool, int64_t new_size) {
  if (rec.FirstMapPageNo == -1) {
    if (new_size == 0) return true;
  } else {
    const TMaps maps = Maps(rec);
    if (new_size == rec.FileSize || PagesForSize(new_size) == maps.data->Count()) return true;
  }
  last_error_ = kPageWriteHeaderError;
  page_file_.RefuseWrite();
  return false;
}

}  // namespace vor
