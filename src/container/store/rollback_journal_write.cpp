// TRollbackJournal: writing a transaction's journal, committing it and
// playing a journal back (rollback_journal.h). Kept apart from the journal's
// names and checks (rollback_journal.cpp) so that a program that never
// writes a container links none of it: only the page file's changes
// (page_file_change.cpp) make or play back a journal.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/coding.h"
#include "common/error.h"
#include "common/quoting.h"
#include "container/store/rollback_journal.h"
#include "container/store/rollback_journal_format.h"
#include "container/volume/store_environment.h"
#include "container/volume/volume_header.h"
#include "platform/entropy.h"
#include "platform/fs.h"
#include "platform/time.h"

namespace vor {

using journal_format::CheckIdentity;
using journal_format::Crc32;
using journal_format::CreationCrc;
using journal_format::FoldCase;
using journal_format::JournalEntries;
using journal_format::JournalHeader;
using journal_format::kContainerHeaderSize;
using journal_format::kFixedHeaderSize;
using journal_format::kHeaderWriteTag;
using journal_format::kJournalFormat;
using journal_format::kJournalSignature;
using journal_format::kNewPartTag;
using journal_format::kRecordHeaderSize;
using journal_format::RaiseJournalError;
using journal_format::RaiseUntrusted;
using journal_format::ReadAt;
using journal_format::ReadEntries;
using journal_format::ReadHeader;
using journal_format::RecordCrc;

namespace {

// Deletes the journal file and makes that durable; raises when it stays.
void DeleteJournal(const std::string& path) {
  // Deleting is not enough: the folder is flushed afterwards so that the removal outlasts a crash,
  // because a journal still on disk at the next open would be played back.
  TStoreEnvironment& env = StoreEnvironment();
  if (!env.DeleteFile(path)) RaiseJournalError(path, "cannot be deleted");
  env.FlushFolderOf(path);
}

}  // namespace

// path_ is the finished journal's name, fixed from the volume's first part; Start, Commit and the
// error messages use it, while the "-journal-new" name is derived again where needed.
TRollbackJournal::TRollbackJournal(TCFRHugeFile& volume, int32_t page_size)
    : volume_(volume), page_size_(page_size), path_(PathFor(volume.FileName())) {}

TRollbackJournal::~TRollbackJournal() = default;

void TRollbackJournal::DropIncomplete(const std::string& container_path) {
  const std::string path = NewPathFor(container_path);
  // No file under the incomplete name means nothing to do; only the "-journal-new" file is ever
  // removed here, never a finished journal.
  if (platform::GetFileAttributes(path) == platform::kInvalidFileAttributes) return;
  if (!StoreEnvironment().DeleteFile(path)) RaiseJournalError(path, "cannot be deleted");
}

// ------------------------------------------------------------ writing

void TRollbackJournal::Fail(const char* what) {
  // failed_ is set before raising, so every later BeforeChange, BeforeNewPart and
  // BeforeHeaderWrite raises at once and Commit returns false; only Reset, through Rollback or
  // Commit, clears it.
  failed_ = true;
  RaiseJournalError(path_, what);
}

void TRollbackJournal::Start() {
  TStoreEnvironment& env = StoreEnvironment();
  const std::string new_path = NewPathFor(volume_.FileName());
  // The journal is shared as its container is.
  store_ = env.NewDiskStore(new_path, /*read_only=*/false, volume_.Exclusive());
  // Open(true) creates the file under the incomplete name; on failure the store is dropped, so
  // Active() stays false, but failed_ is still set.
  if (!store_->Open(true)) {
    store_.reset();
    failed_ = true;
    RaiseJournalError(new_path, "cannot be created");
  }
  uint8_t random[8];
  // The nonce goes into every record's CRC, so a record written under another journal's nonce does
  // not verify against this header.
  if (platform::SystemRandomBytes(random, sizeof(random))) {
    nonce_ = DecodeFixed64(random);
  } else {
    nonce_ = static_cast<uint64_t>(platform::QueryPerformanceCounter()) * 0x9E3779B97F4A7C15u ^
             platform::GetTickCount();
  }
  original_size_ = volume_.GetSize();
  // Pages are counted rounding up: an original size of 10000 with 4096-byte pages gives (10000 +
  // 4095) / 4096 = 3 flags, the last page holding 1808 bytes.
  const int64_t pages = (original_size_ + page_size_ - 1) / page_size_;
  saved_.assign(static_cast<size_t>(pages), false);
  // The container header as it is on disk now, before anything changes.
  uint8_t container_header[kContainerHeaderSize] = {};
  // Start runs inside the observer call just before the caller's own read or write, so the
  // volume's position must be put back.
  const int64_t saved_position = volume_.Position();
  volume_.Seek(0, 0);
  // Fewer than 256 bytes leaves no container header to name in the journal; this fails as kDamaged
  // with failed_ set.
  if (original_size_ < kContainerHeaderSize ||
      volume_.Read(container_header, kContainerHeaderSize) != kContainerHeaderSize) {
    failed_ = true;
    throw EVorError("the header of " + SingleQuoted(volume_.FileName()) +
                        " cannot be read to begin the journal " + SingleQuoted(path_),
                    ErrorKind::kDamaged);
  }
  volume_.Seek(saved_position, 0);

  // The fixed part is laid out as signature at 0, format at 8, page size at 12, nonce at 16,
  // original size at 24, container CRC at 32, creation CRC at 36 and part count at 40, 44 bytes in
  // all; each part name follows as a 16-bit length and its bytes, then a CRC-32 of everything
  // before it.
  std::vector<uint8_t> header(kFixedHeaderSize);
  std::memcpy(header.data(), kJournalSignature, 8);
  EncodeFixed32(header.data() + 8, kJournalFormat);
  EncodeFixedI32(header.data() + 12, page_size_);
  EncodeFixed64(header.data() + 16, nonce_);
  EncodeFixedI64(header.data() + 24, original_size_);
  EncodeFixed32(header.data() + 32, Crc32(0, container_header, kContainerHeaderSize));
  EncodeFixed32(header.data() + 36, CreationCrc(container_header));
  EncodeFixed32(header.data() + 40, static_cast<uint32_t>(volume_.PartCount()));
  for (size_t i = 0; i < volume_.PartCount(); ++i) {
    // Only the bare file name is stored; the parts are looked for in the container's own folder.
    const std::string name = platform::ExtractFileName(volume_.Part(i).FileName());
    uint8_t length[2];
    EncodeFixed16(length, static_cast<uint16_t>(name.size()));
    header.insert(header.end(), length, length + 2);
    header.insert(header.end(), name.begin(), name.end());
  }
  uint8_t crc[4];
  EncodeFixed32(crc, Crc32(0, header.data(), header.size()));
  header.insert(header.end(), crc, crc + 4);
  // end_ stays 0 until the whole header is written, then marks where the first record goes.
  end_ = 0;
  if (store_->Write(header.data(), static_cast<int32_t>(header.size())) !=
      static_cast<int32_t>(header.size())) {
    failed_ = true;
    RaiseJournalError(new_path, "cannot be written");
  }
  end_ = static_cast<int64_t>(header.size());
  if (!store_->Flush()) {
    failed_ = true;
    RaiseJournalError(new_path, "cannot be flushed to disk");
  }
  // Only a whole header ever carries the journal's name, and the name must
  // be on disk before the container changes. (Closed for the rename: not
  // every system renames a file that is open.)
  store_.reset();
  if (!env.ReplaceFile(new_path, path_)) {
    failed_ = true;
    RaiseJournalError(new_path, "cannot be renamed to " + SingleQuoted(path_));
  }
  // Reopened under the final name without creating it; Append seeks to end_ itself before each
  // write.
  store_ = env.NewDiskStore(path_, /*read_only=*/false, volume_.Exclusive());
  if (!store_->Open(false)) {
    store_.reset();
    failed_ = true;
    RaiseJournalError(path_, "cannot be opened");
  }
  // The folder flush makes the rename durable before any page of the container changes.
  if (!env.FlushFolderOf(path_)) Fail("cannot be flushed to disk");
}

// A record is the tag (a page number, kNewPartTag or kHeaderWriteTag), a 4-byte length, the bytes
// and a 4-byte CRC; a full 4096-byte page takes 8 + 4096 + 4 = 4108 bytes.
void TRollbackJournal::Append(int32_t tag, const uint8_t* bytes, uint32_t length) {
  std::vector<uint8_t> record(kRecordHeaderSize + length + 4);
  EncodeFixedI32(record.data(), tag);
  EncodeFixed32(record.data() + 4, length);
  if (length > 0) std::memcpy(record.data() + kRecordHeaderSize, bytes, length);
  EncodeFixed32(record.data() + kRecordHeaderSize + length,
                RecordCrc(nonce_, record.data(), bytes, length));
  const int32_t size = static_cast<int32_t>(record.size());
  // Writing at end_ rather than the store's current position keeps each record directly after the
  // last whole one; end_ advances only after a full write.
  if (store_->Seek(end_, 0) != end_ || store_->Write(record.data(), size) != size) {
    Fail("cannot be written");
  }
  end_ += size;
}

void TRollbackJournal::FlushJournal() {
  if (!store_->Flush()) Fail("cannot be flushed to disk");
}

bool TRollbackJournal::SavePage(int64_t p, std::vector<uint8_t>* buffer) {
  // False for a page saved already, so that BeforeChange flushes only when something was appended.
  if (saved_[static_cast<size_t>(p)]) return false;
  const int64_t offset = p * page_size_;
  // The last page may be short: page 2 of a 10000-byte original with 4096-byte pages gives
  // min(4096, 10000 - 8192) = 1808 bytes.
  const int32_t length =
      static_cast<int32_t>(std::min<int64_t>(page_size_, original_size_ - offset));
  buffer->resize(static_cast<size_t>(length));
  const int64_t saved_position = volume_.Position();
  volume_.Seek(offset, 0);
  if (volume_.Read(buffer->data(), length) != length) {
    failed_ = true;
    throw EVorError("the container's page " + std::to_string(p) +
                        " cannot be read to save it in the journal " + SingleQuoted(path_),
                    ErrorKind::kDamaged);
  }
  volume_.Seek(saved_position, 0);
  Append(static_cast<int32_t>(p), buffer->data(), static_cast<uint32_t>(length));
  // The flag is set only after Append returned; a failed read or append throws first and leaves
  // the page unsaved.
  saved_[static_cast<size_t>(p)] = true;
  return true;
}

void TRollbackJournal::BeforeChange(int64_t position, int64_t count) {
  if (count <= 0) return;
  if (failed_) Fail("could not be written earlier");
  if (store_ == nullptr) Start();
  // Bytes past the original end are undone by cutting the volume, so the range is clipped:
  // position 9000, count 3000, original 10000 gives end 10000 and only page 2 (9000 / 4096 through
  // 9999 / 4096).
  const int64_t end = std::min(position + count, original_size_);
  if (position >= end) return;  // only bytes beyond the original end
  const int64_t first = position / page_size_;
  const int64_t last = (end - 1) / page_size_;
  std::vector<uint8_t> page;
  bool appended = false;
  // SavePage is called before the OR, so short-circuiting never skips a page.
  for (int64_t p = first; p <= last; ++p) appended = SavePage(p, &page) || appended;
  // One flush covers every page appended in this call, and it happens before the caller makes its
  // change.
  if (appended) FlushJournal();
}

void TRollbackJournal::BeforeNewPart(const std::string& path) {
  if (failed_) Fail("could not be written earlier");
  if (store_ == nullptr) Start();
  // AddPartFile calls this before it creates the file, so the name can be recorded for a part that
  // never came to exist.
  const std::string name = platform::ExtractFileName(path);
  Append(kNewPartTag, reinterpret_cast<const uint8_t*>(name.data()),
         static_cast<uint32_t>(name.size()));
  FlushJournal();
}

void TRollbackJournal::BeforeHeaderWrite(const uint8_t* header) {
  if (failed_) Fail("could not be written earlier");
  if (store_ == nullptr) Start();
  std::vector<uint8_t> page;
  // Page 0 holds the container header, so its original bytes are saved before the first header
  // write; saved_ is empty only when there were no original pages.
  if (!saved_.empty()) SavePage(0, &page);
  uint8_t bytes[4];
  // The CRC of the header about to be written is what lets a later check accept the container in
  // this new state.
  EncodeFixed32(bytes, Crc32(0, header, kContainerHeaderSize));
  Append(kHeaderWriteTag, bytes, 4);
  FlushJournal();
}

// ------------------------------------------------------ commit, rollback

void TRollbackJournal::Reset() {
  // Only the in-memory transaction is forgotten: the file is closed, nothing on disk is deleted
  // and failed_ clears.
  store_.reset();
  saved_.clear();
  end_ = 0;
  failed_ = false;
}

bool TRollbackJournal::Commit() {
  if (store_ == nullptr) return true;
  // A failed transaction cannot commit; its journal stays open and on disk for Rollback.
  if (failed_) return false;
  // Everything the transaction wrote must be on disk before the journal,
  // which could still undo it, goes.
  if (!volume_.Flush()) return false;
  store_.reset();
  TStoreEnvironment& env = StoreEnvironment();
  // When the file cannot be deleted, the transaction is dropped in memory but the file stays, so
  // the next open finds it hot and rolls the change back.
  if (!env.DeleteFile(path_)) {
    Reset();
    return false;
  }
  env.FlushFolderOf(path_);
  Reset();
  return true;
}

void TRollbackJournal::Rollback() {
  if (store_ == nullptr) return;
  // Closed first, because PlayBack opens the journal itself, exclusively.
  store_.reset();
  TVolumeObserver* observer = volume_.Observer();
  // PlayBack writes through the volume, and with this observer in place those writes would call
  // BeforeChange on the journal being played back.
  volume_.SetObserver(nullptr);
  try {
    PlayBack(volume_);
  } catch (...) {
    // The observer is restored and the transaction forgotten even on failure; the journal file
    // stays as PlayBack left it.
    volume_.SetObserver(observer);
    Reset();
    throw;
  }
  volume_.SetObserver(observer);
  Reset();
}

bool TRollbackJournal::PlayBack(TCFRHugeFile& volume) {
  const std::string& container = volume.FileName();
  const std::string path = PathFor(container);
  TStoreEnvironment& env = StoreEnvironment();
  JournalHeader header;
  JournalEntries entries;
  {
    std::unique_ptr<TCFRAbstractFile> store =
        env.NewDiskStore(path, /*read_only=*/false, /*exclusive=*/true);
    if (!store->Open(false)) {
      // A missing file means there is no journal; one that exists but cannot be opened raises.
      if (!Exists(container)) return false;
      RaiseJournalError(path, "cannot be opened");
    }
    // Everything is checked before anything is restored.
    if (!ReadHeader(*store, &header)) {
      RaiseUntrusted(path, container, "its header is incomplete or does not verify");
    }
    // ReadEntries raises on the first record that does not verify, and CheckIdentity raises for
    // another container or state, both before any byte is restored.
    entries = ReadEntries(*store, header, path, container);
    CheckIdentity(volume, header, entries, path);
    // The journal must be removable once the rollback is done: a folder
    // that takes no new file would keep it, and the container could then
    // never be opened.
    {
      // Creating and deleting a file under the incomplete name checks that the folder still takes
      // changes, before the container is touched.
      const std::string probe = NewPathFor(container);
      std::unique_ptr<TCFRAbstractFile> file = env.NewDiskStore(probe, false, false);
      if (!file->Open(true)) {
        RaiseJournalError(probe, "cannot be made, so the rolled-back journal could not be removed");
      }
      file.reset();
      env.DeleteFile(probe);
    }
    std::vector<uint8_t> bytes;
    // pages and page_numbers are parallel lists from ReadEntries; each offset points to a record's
    // bytes inside the journal.
    for (size_t i = 0; i < entries.pages.size(); ++i) {
      const auto [offset, length] = entries.pages[i];
      bytes.resize(length);
      if (!ReadAt(*store, offset, bytes.data(), static_cast<int32_t>(length))) {
        RaiseJournalError(path, "cannot be read");
      }
      // The offset uses the page size recorded in the journal header, not the one of the opening
      // code.
      volume.Seek(static_cast<int64_t>(entries.page_numbers[i]) * header.page_size, 0);
      // WriteBuffer raises on a short write, so the journal is never deleted after a partial
      // restore.
      volume.WriteBuffer(bytes.data(), static_cast<int32_t>(length));
    }
  }
  // The volume's old size and parts.
  if (volume.GetSize() != header.original_size) volume.SetSize(header.original_size);
  while (volume.PartCount() > header.parts.size()) volume.DeleteLastPartFile();
  // The last remaining part's next-part name is cleared, so the chain ends where it did when the
  // transaction began.
  volume.ClearLastPartLink();
  // Part files the change made that are no longer in the chain.
  const std::string folder = platform::ExtractFilePath(container);
  for (const std::string& name : entries.new_parts) {
    bool in_use = false;
    for (size_t i = 0; i < volume.PartCount(); ++i) {
      // Part names compare without ASCII case, as the volume itself compares them.
      if (FoldCase(platform::ExtractFileName(volume.Part(i).FileName())) == FoldCase(name)) {
        in_use = true;
      }
    }
    const std::string part_path = folder + name;
    if (in_use || !platform::FileExists(part_path)) continue;
    // Only a file that is (or was about to become) a part of a volume.
    bool part_like = platform::GetFileSize(part_path) < static_cast<int64_t>(kVolumeHeaderSize);
    if (!part_like) {
      std::unique_ptr<TCFRAbstractFile> part = env.NewDiskStore(part_path, true, false);
      char signature[kVolumeSignatureSize];
      part_like = part->Open(false) &&
                  ReadAt(*part, 0, reinterpret_cast<uint8_t*>(signature), kVolumeSignatureSize) &&
                  std::memcmp(signature, kVolumeSignature, kVolumeSignatureSize) == 0;
    }
    if (part_like) env.DeleteFile(part_path);
  }
  // The restored container must be on disk before the journal goes; on failure the journal stays
  // and the next open plays it back again.
  if (!volume.Flush()) {
    throw EVorError("the container " + SingleQuoted(container) + " cannot be flushed to disk",
                    ErrorKind::kIo);
  }
  DeleteJournal(path);
  return true;
}

}  // namespace vor
