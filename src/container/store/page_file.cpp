/*
 * Opens a container and reads its pages. The constructor checks the geometry, then creates the
 * container, opens it for reading or opens it for writing. For an encrypted header it then sets
 * the page key, either from an already unlocked record or by unlocking the password record.
 * Opening for reading runs OpenStore, RefuseLeftJournal and LoadHeader in that order, so a left
 * journal is refused before the header is read. ReadPage and ReadPageRun share run_buffer_ for raw
 * bytes and check each page's checksum on the stored bytes before deciphering. They report failure
 * through Fail, which sets LastError and LastFailureKind together.
 */
#include "container/store/page_file.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/error.h"
#include "common/quoting.h"
#include "crypto/checksum.h"
#include "crypto/mac.h"
#include "crypto/page_cipher.h"
#include "crypto/password_record.h"
#include "platform/fs.h"
#include "platform/platform_error.h"

namespace vor {

namespace {

constexpr char kCorruptedHeader[] = "TCoffer.LoadHeader - Invalid CFR file, header is corrupted.";

}  // namespace

TPageFileManager::TPageFileManager(const std::string& file_name, uint16_t mode,
                                   const std::string& password, const std::string& question,
                                   const std::string& answer, bool in_memory, int32_t page_size,
                                   int32_t extent_page_count, int64_t part_size,
                                   const TUnlockedRecord* unlocked)
    : file_name_(file_name), in_memory_(in_memory) {
  // Checked before anything is opened, so bad sizes raise kMisuse even when opening an existing
  // container, whose real sizes come from its header.
  CheckGeometry(page_size, extent_page_count);
  if (mode == kOpenModeCreate) {
    read_only_ = false;
    exclusive_ = true;
    CreateNew(password, question, answer, page_size, extent_page_count, part_size);
  } else {
    // No access bit set in the mode means read-only; exclusivity comes from its own bit,
    // independently.
    read_only_ = (mode & kOpenModeAccessMask) == 0;
    exclusive_ = (mode & kOpenModeExclusive) != 0;
    if (read_only_) {
      OpenExisting();
    } else {
      OpenForWriting();
    }
  }
  // An unencrypted container keeps password_accepted_ at its default true and an empty page key.
  if (header_.Encrypted != 1) return;
  // Never taken when creating, since the record in header_ was just built; otherwise an identical
  // record saves unlocking it again.
  if (mode != kOpenModeCreate && unlocked != nullptr &&
      unlocked->SameRecord(header_.PasswordRecord)) {
    page_key_ = unlocked->key_string;
    password_accepted_ = true;
    return;
  }
  // A wrong password does not make construction fail: password_accepted_ is false and callers must
  // check PasswordAccepted.
  password_accepted_ = UnlockPasswordRecord(header_.PasswordRecord, password, &page_key_);
}

TPageFileManager::~TPageFileManager() {
  if (journal_ != nullptr) {
    // A destructor must not throw, so a failed commit is swallowed here.
    try {
      CommitTransaction();
    } catch (const std::exception&) {
      // The journal stays; the next open rolls the change back.
    }
    // The observer is detached before the journal is freed, so the volume keeps no pointer to it.
    store_->SetObserver(nullptr);
    journal_.reset();
  }
  WipeKeyText(&page_key_);
  // The cipher cache holds keys set up from this container's key strings.
  ClearPageCipherCache();
}

void TPageFileManager::CheckGeometry(int32_t page_size, int32_t extent_page_count) {
  // Accepted page sizes run from 600 to 1,048,576 bytes; the messages name Create even when an
  // existing container is opened.
  if (page_size < kMinPageSize) {
    throw EVorError("TPageFileManager.Create - page size should be >= " +
                        std::to_string(kMinPageSize) + "bytes .",
                    ErrorKind::kMisuse);
  }
  if (page_size > kMaxPageSize) {
    throw EVorError("TPageFileManager.Create - page size should be <= " +
                        std::to_string(kMaxPageSize) + "bytes .",
                    ErrorKind::kMisuse);
  }
  if (extent_page_count <= 0) {
    throw EVorError("TPageFileManager.Create - extent page count should be >= 1 Page.",
                    ErrorKind::kMisuse);
  }
}

void TPageFileManager::OpenStore() {
  // Checked first so that a missing file raises kNotFound rather than the damaged-header error
  // below.
  if (!platform::FileExists(file_name_)) {
    throw EVorError("File '" + file_name_ + "' not found", ErrorKind::kNotFound);
  }
  store_ = std::make_unique<TCFRHugeFile>(file_name_, read_only_, exclusive_, in_memory_, -1);
  if (!store_->Open(false, true)) {
    // The error is taken before store_.reset(), which destroys the object holding it.
    const uint32_t error = store_->FirstPartOpenError();
    store_.reset();
    const platform::OsErrorClass cls = platform::ClassifyOsError(error);
    // In use maps to kInUse; access denied maps to kReadOnly when writing was asked, else kIo;
    // every other failure, error 0 included, is reported as a damaged header.
    if (error != 0 && cls == platform::OsErrorClass::kInUse) {
      throw EVorError(SingleQuoted(file_name_) + " is in use by another program",
                      ErrorKind::kInUse);
    }
    if (error != 0 && cls == platform::OsErrorClass::kAccessDenied) {
      if (!read_only_)
        throw EVorError(SingleQuoted(file_name_) + " is read-only", ErrorKind::kReadOnly);
      throw EVorError(
          SingleQuoted(file_name_) + " cannot be opened: " + platform::OsErrorMessage(error),
          ErrorKind::kIo);
    }
    throw EVorError("File " + platform::ExtractFileName(file_name_) + " has corrupted header.",
                    ErrorKind::kDamaged);
  }
}

void TPageFileManager::OpenExisting() {
  OpenStore();
  RefuseLeftJournal();
  LoadHeader();
}

void TPageFileManager::RefuseLeftJournal() {
  // An in-memory container keeps no journal, so none can be left over for it.
  if (in_memory_ || !TRollbackJournal::Exists(file_name_)) return;
  // One that cannot be trusted says so (kDamaged); a sound one waits for a
  // writer.
  TRollbackJournal::Verify(*store_);
  throw EVorError(SingleQuoted(file_name_) + " has an unfinished change (the journal " +
                      SingleQuoted(TRollbackJournal::PathFor(file_name_)) +
                      "): it is rolled back when the container is next opened by a program "
                      "that can write the container and its folder",
                  ErrorKind::kUnfinished);
}

void TPageFileManager::LoadHeader() {
  if (!CheckHeader() || !HeaderFieldsSound())
    throw EVorError(kCorruptedHeader, ErrorKind::kDamaged);
}

bool TPageFileManager::CheckHeader() {
  uint8_t bytes[kContainerHeaderSize];
  store_->Seek(0, 0);
  // The raw bytes are kept, because the checksum is recomputed over them rather than over the
  // decoded fields.
  store_->ReadBuffer(bytes, kContainerHeaderSize);
  header_.Decode(bytes);
  // The checksum covers header bytes 12 onwards, combined with ChecksumXor; the first 12 bytes are
  // outside it.
  return header_.HasSignature() &&
         header_.HeaderChecksum ==
             ComputeChecksum(bytes + 12, kContainerHeaderSize - 12, ChecksumXor);
}

bool TPageFileManager::HeaderFieldsSound() const {
  const TContainerHeader& h = header_;
  // For example, PageSize 4096 with FirstExtentPageNo 1 passes, while a negative DIRItemCount or a
  // FirstExtentPageNo of 2 fails.
  return h.PageSize >= kMinPageSize && h.PageSize <= kMaxPageSize && h.ExtentPageCount >= 1 &&
         h.FirstExtentPageNo == 1 && h.FilePageCount >= 1 && h.GAMPageCount >= 0 &&
         h.PFSPageCount >= 0 && h.DIRPageCount >= 0 && h.DIRItemCount >= 0;
}

bool TPageFileManager::ReadPage(TPageRecord& page, int32_t page_no, int32_t data_size,
                                const std::string& key, bool no_decode) {
  // Cleared so that a successful read leaves LastError at 0.
  last_error_ = 0;
  if (data_size < 0) data_size = PageDataSize();
  // A page number from a damaged chain must not reach the volume's seek
  // (negative) or read (beyond the end, which raises there).
  const int64_t offset = PageOffset(page_no);
  // An offset equal to the size passes: with 10 pages of 4096 bytes the size is 40960, page 10
  // seeks there, and the short read below reports kPageReadHeaderError.
  if (page_no < 0 || offset > store_->GetSize()) {
    Fail(kPageReadHeaderError);
    return false;
  }
  store_->Seek(offset, 0);
  // A positive data_size with no buffer still reads the header before raising kMisuse.
  if (data_size == 0 || page.pData == nullptr) {
    uint8_t header[kPageHeaderSize];
    if (store_->Read(header, kPageHeaderSize) < kPageHeaderSize) {
      Fail(kPageReadHeaderError);
      return false;
    }
    page.DecodeHeader(header);
    if (data_size == 0) return true;
    throw EVorError("TPageFileManager.ReadPage - pData is nil.", ErrorKind::kMisuse);
  }
  // Header and data in one read; a short one says which of them fell short.
  const size_t raw_size = static_cast<size_t>(kPageHeaderSize) + static_cast<size_t>(data_size);
  // The buffer only grows, so after a large ReadPageRun single-page reads reuse it.
  if (run_buffer_.size() < raw_size) run_buffer_.resize(raw_size);
  const int32_t got = store_->Read(run_buffer_.data(), static_cast<int32_t>(raw_size));
  if (got < kPageHeaderSize) {
    Fail(kPageReadHeaderError);
    return false;
  }
  page.DecodeHeader(run_buffer_.data());
  // With PageSize 4096, data_size is 4064 and 4096 bytes are wanted; getting 2000 decodes the
  // header, then fails with kPageReadDataError.
  if (got - kPageHeaderSize < data_size) {
    Fail(kPageReadDataError);
    return false;
  }
  std::memcpy(page.pData, run_buffer_.data() + kPageHeaderSize, static_cast<size_t>(data_size));
  // Damage is caught on the stored bytes, before deciphering can change them.
  if (!VerifyChecksum(page.pData, data_size, page.ChecksumKind, page.Checksum)) {
    Fail(kPageChecksumError);
    return false;
  }
  if (!no_decode && !DecodeBuffer(page.pData, data_size, page.EncryptionType, KeyOrPageKey(key))) {
    Fail(kPageDecodeError);
    return false;
  }
  return true;
}

bool TPageFileManager::ReadPageOfType(uint8_t page_type, TPageRecord& page, int32_t page_no,
                                      int32_t data_size, const std::string& key) {
  if (!ReadPage(page, page_no, data_size, key)) return false;
  // The type is checked only after a full, checksummed read, so a damaged page reports its read or
  // checksum code instead.
  if (page.PageType != page_type) {
    Fail(kPageTypeError);
    return false;
  }
  return true;
}

int32_t TPageFileManager::ReadPageRun(int32_t first_page_no, int32_t count, uint8_t* data,
                                      const std::string& key) {
  last_error_ = 0;
  const int32_t page_size = header_.PageSize;
  const int32_t data_size = PageDataSize();
  const std::string& page_key = KeyOrPageKey(key);
  int32_t done = 0;
  // Each pass reads one run: count 70 gives runs of 32, 32 and 6 pages.
  while (done < count) {
    const int32_t page_no = first_page_no + done;
    const int64_t offset = PageOffset(page_no);
    if (page_no < 0 || offset > store_->GetSize()) {
      Fail(kPageReadHeaderError);
      return done;
    }
    const int32_t run = std::min(count - done, kPageRunLimit);
    // A run is read as whole pages, headers included, but only data_size bytes per page reach
    // data.
    const size_t raw_size = static_cast<size_t>(run) * static_cast<size_t>(page_size);
    if (run_buffer_.size() < raw_size) run_buffer_.resize(raw_size);
    store_->Seek(offset, 0);
    const int32_t got = store_->Read(run_buffer_.data(), static_cast<int32_t>(raw_size));
    for (int32_t k = 0; k < run; ++k) {
      const int32_t at = k * page_size;
      // A short read stops at page k; done counts the pages already delivered, and their data
      // stays in place.
      if (got - at < page_size) {
        Fail(got - at < kPageHeaderSize ? kPageReadHeaderError : kPageReadDataError);
        return done;
      }
      TPageRecord page;
      page.DecodeHeader(run_buffer_.data() + at);
      const uint8_t* stored = run_buffer_.data() + at + kPageHeaderSize;
      if (!VerifyChecksum(stored, data_size, page.ChecksumKind, page.Checksum)) {
        Fail(kPageChecksumError);
        return done;
      }
      // Only data pages are accepted; the type is checked after the checksum, as in
      // ReadPageOfType.
      if (page.PageType != PageTypeData) {
        Fail(kPageTypeError);
        return done;
      }
      uint8_t* out = data + static_cast<size_t>(done) * static_cast<size_t>(data_size);
      std::memcpy(out, stored, static_cast<size_t>(data_size));
      if (!DecodeBuffer(out, data_size, page.EncryptionType, page_key)) {
        Fail(kPageDecodeError);
        return done;
      }
      ++done;
    }
  }
  return done;
}

bool TPageFileManager::EncodeBuffer(uint8_t* data, int32_t size, uint8_t encryption_type,
                                    const std::string& key) {
  if (encryption_type == EncryptionNone) return true;
  // Like DecodeBuffer, an unknown type is reported by result: WritePage
  // then fails with kPageEncodeError and writes nothing.
  if (encryption_type != EncryptionRijndael) return false;
  try {
    EncipherPageData(key, data, size);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool TPageFileManager::DecodeBuffer(uint8_t* data, int32_t size, uint8_t encryption_type,
                                    const std::string& key) {
  if (encryption_type == EncryptionNone) return true;
  if (encryption_type != EncryptionRijndael) return false;
  // A cipher exception becomes false, which ReadPage and ReadPageRun report as kPageDecodeError.
  try {
    DecipherPageData(key, data, size);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TPageFileManager::RefuseWrite() {
  Fail(kPageWriteHeaderError);
  // Overrides the kind Fail derived from the code, since no disk failure is involved.
  last_failure_kind_ = ErrorKind::kReadOnly;
}

void TPageFileManager::Fail(int32_t code) {
  last_error_ = code;
  last_failure_kind_ = KindOfResult(code);
  // A write the volume could not make: the disk says why (full, or failing).
  if ((code == kPageWriteHeaderError || code == kPageWriteDataError) && store_ != nullptr &&
      store_->LastFailure() != 0) {
    // Read failures keep the kind of their code; only a write the volume itself reported takes the
    // system error's kind.
    last_failure_kind_ = platform::KindOfOsError(store_->LastFailure());
  }
}

}  // namespace vor
