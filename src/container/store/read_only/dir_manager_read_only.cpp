// The directory's changes for a program that never writes a container (the
// installer, which opens its own container read-only). Linked into such a
// program as an object of its own, these definitions come before the store
// library's, so the library member with the real ones (dir_manager_write.cpp)
// is never linked, and with it neither the directory pages' writing nor the
// allocation of pages for new records.
//
// Both calls refuse as on a container opened read-only, before the records
// in memory change: WriteItem raises kReadOnly naming the record's page (an
// invalid record number raises as ever), and CreateEntry makes no record
// and returns -1 with LastError kPageWriteHeaderError and the page file's
// LastFailureKind kReadOnly.
//
// A program that links this object and also names another symbol of the
// real member fails to link (these would be defined twice), so the two can
// never be mixed silently.
#include <cstdint>
#include <string>

#include "common/error.h"
#include "common/result_code.h"
#include "container/store/dir_manager.h"
#include "container/store/page_file.h"

namespace vor {

void TDIRManager::WriteItem(int32_t item_no, const TFileRec&) {
  dir_array_->ReadItem(item_no);  // raises for an invalid number
  throw EVorError("TDIRManager.WriteItem - can not save page, pageNo = " +
                      std::to_string(dir_page_nos_.Item(item_no / entries_per_page_)),
                  ErrorKind::kReadOnly);
}

int32_t TDIRManager::CreateEntry(const std::string&, const std::string&, const std::string&,
                                 const std::string&) {
  last_error_ = kPageWriteHeaderError;
  page_file_.RefuseWrite();
  return -1;
}

}  // namespace vor
