// TRollbackJournal: its names and the checks of a journal another run left
// (rollback_journal.h), with the file format's helpers
// (rollback_journal_format.h). Writing, committing and playing back live in
// rollback_journal_write.cpp, which a program that never writes a container
// does not link.
#include "container/store/rollback_journal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include "common/coding.h"
#include "common/error.h"
#include "common/quoting.h"
#include "container/store/rollback_journal_format.h"
#include "container/volume/store_environment.h"
#include "crypto/checksum.h"
#include "platform/fs.h"
#include "platform/platform_error.h"

namespace vor {

namespace {

constexpr char kJournalSuffix[] = "-journal";
constexpr char kNewJournalSuffix[] = "-journal-new";
// Bounds for what a journal read from disk may ask for.
constexpr uint32_t kMaxParts = 100000;
constexpr uint32_t kMaxPartNameLength = 260;
constexpr int32_t kMinPageSize = 600;
constexpr int32_t kMaxPageSize = 1 << 20;

// CRC-32 (reflected, polynomial 0xEDB88320), the journal's own checksum.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

namespace journal_format {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The container header's fields fixed when the container was made: format
// version, page size, extent page count, first extent page (bytes 12 to
// 27), the password record and the encryption flag (bytes 52 to 224).
uint32_t CreationCrc(const uint8_t* header) {
  return Crc32(Crc32(0, header + 12, 16), header + 52, 173);
}

std::string FoldCase(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Reads exactly size bytes at offset; false at the end of the journal.
bool ReadAt(TCFRAbstractFile& store, int64_t offset, uint8_t* data, int32_t size) {
  if (size == 0) return true;
  if (store.Seek(offset, 0) != offset) return false;
  return store.Read(data, size) == size;
}

// Raises the failure of a disk operation on the journal with the kind the
// operating system's error gives it and the system's own words.
[[noreturn]] void RaiseJournalError(const std::string& path, const std::string& what) {
  const uint32_t code = platform::LastOsError();
  const platform::OsErrorClass cls = platform::ClassifyOsError(code);
  const std::string reason = code != 0 ? ": " + platform::OsErrorMessage(code) : std::string();
  ErrorKind kind = ErrorKind::kIo;
  if (cls == platform::OsErrorClass::kDiskFull) kind = ErrorKind::kDiskFull;
  if (cls == platform::OsErrorClass::kInUse) kind = ErrorKind::kInUse;
  if (cls == platform::OsErrorClass::kAccessDenied) kind = ErrorKind::kReadOnly;
  throw EVorError("the journal " + SingleQuoted(path) + " " + what + reason, kind);
}

// A journal that cannot be trusted: refused, kept, the container untouched.
[[noreturn]] void RaiseUntrusted(const std::string& path, const std::string& container,
                                 const std::string& why) {
  throw EVorError("the journal " + SingleQuoted(path) + " cannot be played back: " + why + "; " +
                      SingleQuoted(container) +
                      " is left as it is and the journal is kept (removing the journal keeps "
                      "the container as the interrupted change left it)",
                  ErrorKind::kDamaged);
}

// Reads and checks the header; false when it is incomplete or damaged.
bool ReadHeader(TCFRAbstractFile& store, JournalHeader* header) {
  uint8_t fixed[kFixedHeaderSize];
  if (!ReadAt(store, 0, fixed, kFixedHeaderSize)) return false;
  if (std::memcmp(fixed, kJournalSignature, 8) != 0) return false;
  if (DecodeFixed32(fixed + 8) != kJournalFormat) return false;
  header->page_size = DecodeFixedI32(fixed + 12);
  header->nonce = DecodeFixed64(fixed + 16);
  header->original_size = DecodeFixedI64(fixed + 24);
  header->container_crc = DecodeFixed32(fixed + 32);
  header->creation_crc = DecodeFixed32(fixed + 36);
  const uint32_t part_count = DecodeFixed32(fixed + 40);
  if (header->page_size < kMinPageSize || header->page_size > kMaxPageSize ||
      header->original_size < kContainerHeaderSize || part_count < 1 || part_count > kMaxParts) {
    return false;
  }
  uint32_t crc = Crc32(0, fixed, kFixedHeaderSize);
  int64_t at = kFixedHeaderSize;
  for (uint32_t i = 0; i < part_count; ++i) {
    uint8_t length_bytes[2];
    if (!ReadAt(store, at, length_bytes, 2)) return false;
    const uint16_t length = DecodeFixed16(length_bytes);
    if (length == 0 || length > kMaxPartNameLength) return false;
    std::string name(length, '\0');
    if (!ReadAt(store, at + 2, reinterpret_cast<uint8_t*>(&name[0]), length)) return false;
    crc = Crc32(crc, length_bytes, 2);
    crc = Crc32(crc, reinterpret_cast<const uint8_t*>(name.data()), name.size());
    header->parts.push_back(name);
    at += 2 + length;
  }
  uint8_t stored[4];
  if (!ReadAt(store, at, stored, 4) || DecodeFixed32(stored) != crc) return false;
  header->size = at + 4;
  return true;
}

uint32_t RecordCrc(uint64_t nonce, const uint8_t* record_header, const uint8_t* bytes,
                   uint32_t length) {
  uint8_t n[8];
  EncodeFixed64(n, nonce);
  uint32_t crc = Crc32(0, n, 8);
  crc = Crc32(crc, record_header, kRecordHeaderSize);
  return Crc32(crc, bytes, length);
}

// The length a record of this tag must have; 0 for a tag no record has.
uint32_t ExpectedLength(const JournalHeader& header, int32_t tag, uint32_t length) {
  if (tag >= 0) {
    const int64_t offset = static_cast<int64_t>(tag) * header.page_size;
    if (offset >= header.original_size) return 0;
    return static_cast<uint32_t>(
        std::min<int64_t>(header.page_size, header.original_size - offset));
  }
  if (tag == kNewPartTag) return length >= 1 && length <= kMaxPartNameLength ? length : 0;
  if (tag == kHeaderWriteTag) return 4;
  return 0;
}

bool AllZero(TCFRAbstractFile& store, int64_t from, int64_t to) {
  std::vector<uint8_t> chunk(4096);
  while (from < to) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(to - from, 4096));
    if (!ReadAt(store, from, chunk.data(), n)) return false;
    for (int32_t i = 0; i < n; ++i) {
      if (chunk[static_cast<size_t>(i)] != 0) return false;
    }
    from += n;
  }
  return true;
}

// Reads every entry behind the header and checks it. The entries end at the
// end of the file, or at a tail cut short (an entry whose bytes run past
// the end, fewer bytes than an entry header, or zeros): the entry being
// appended when the writer stopped, whose change was never made. Any other
// entry that does not verify raises.
JournalEntries ReadEntries(TCFRAbstractFile& store, const JournalHeader& header,
                           const std::string& path, const std::string& container) {
  JournalEntries entries;
  const int64_t journal_size = store.GetSize();
  int64_t at = header.size;
  std::vector<uint8_t> bytes;
  while (at < journal_size) {
    if (journal_size - at < kRecordHeaderSize + 4) break;
    uint8_t record_header[kRecordHeaderSize];
    if (!ReadAt(store, at, record_header, kRecordHeaderSize)) {
      RaiseJournalError(path, "cannot be read");
    }
    const int32_t tag = DecodeFixedI32(record_header);
    const uint32_t length = DecodeFixed32(record_header + 4);
    // A file grown but never written (a machine that stopped) reads as zeros.
    if (tag == 0 && length == 0 && AllZero(store, at, journal_size)) break;
    // Bounded before anything is sized from it.
    const uint32_t expected = ExpectedLength(header, tag, length);
    if (expected == 0 || length != expected) {
      RaiseUntrusted(path, container,
                     "its entry at byte " + std::to_string(at) + " does not verify");
    }
    if (at + kRecordHeaderSize + length + 4 > journal_size) break;  // cut short
    bytes.resize(length + 4);
    if (!ReadAt(store, at + kRecordHeaderSize, bytes.data(), static_cast<int32_t>(length + 4))) {
      RaiseJournalError(path, "cannot be read");
    }
    if (DecodeFixed32(bytes.data() + length) !=
        RecordCrc(header.nonce, record_header, bytes.data(), length)) {
      RaiseUntrusted(path, container,
                     "its entry at byte " + std::to_string(at) + " does not verify");
    }
    if (tag >= 0) {
      entries.pages.emplace_back(at + kRecordHeaderSize, length);
      entries.page_numbers.push_back(tag);
      if (tag == 0) entries.page0_saved = true;
    } else if (tag == kNewPartTag) {
      entries.new_parts.emplace_back(reinterpret_cast<const char*>(bytes.data()), length);
    } else {
      entries.header_writes.push_back(DecodeFixed32(bytes.data()));
    }
    at += kRecordHeaderSize + length + 4;
  }
  return entries;
}

// Checks that the journal belongs to this container in a state its
// transaction could have left; raises otherwise.
void CheckIdentity(TCFRHugeFile& volume, const JournalHeader& header, const JournalEntries& entries,
                   const std::string& path) {
  const std::string& container = volume.FileName();
  for (size_t i = 0; i < header.parts.size() && i < volume.PartCount(); ++i) {
    const std::string name = platform::ExtractFileName(volume.Part(i).FileName());
    if (FoldCase(name) != FoldCase(header.parts[i])) {
      RaiseUntrusted(path, container,
                     "it belongs to another container (its part " + SingleQuoted(header.parts[i]) +
                         ", not " + SingleQuoted(name) + ")");
    }
  }
  if (volume.PartCount() < header.parts.size()) {
    RaiseUntrusted(path, container,
                   "the part file " + SingleQuoted(header.parts[volume.PartCount()]) +
                       " of the container is missing");
  }
  uint8_t bytes[kContainerHeaderSize];
  bool whole = volume.GetSize() >= kContainerHeaderSize;
  if (whole) {
    volume.Seek(0, 0);
    whole = volume.Read(bytes, kContainerHeaderSize) == kContainerHeaderSize;
  }
  if (!whole || std::memcmp(bytes, kContainerSignature, 8) != 0 ||
      DecodeFixed32(bytes + 8) !=
          ComputeChecksum(bytes + 12, kContainerHeaderSize - 12, ChecksumXor)) {
    // A header write cut short: the journal saved the header before it.
    if (entries.page0_saved) return;
    RaiseUntrusted(path, container,
                   "the container's header is damaged and the journal holds no copy of it");
  }
  if (CreationCrc(bytes) != header.creation_crc || DecodeFixedI32(bytes + 16) != header.page_size) {
    RaiseUntrusted(path, container, "it belongs to another container");
  }
  const uint32_t crc = Crc32(0, bytes, kContainerHeaderSize);
  if (crc == header.container_crc) return;
  for (uint32_t written : entries.header_writes) {
    if (crc == written) return;
  }
  RaiseUntrusted(path, container,
                 "it was made for another state of the container (a journal of an earlier or "
                 "later change)");
}

}  // namespace journal_format

using journal_format::CheckIdentity;
using journal_format::JournalEntries;
using journal_format::JournalHeader;
using journal_format::RaiseJournalError;
using journal_format::RaiseUntrusted;
using journal_format::ReadEntries;
using journal_format::ReadHeader;

std::string TRollbackJournal::PathFor(const std::string& container_path) {
  return container_path + kJournalSuffix;
}

std::string TRollbackJournal::NewPathFor(const std::string& container_path) {
  return container_path + kNewJournalSuffix;
}

bool TRollbackJournal::Exists(const std::string& container_path) {
  return platform::GetFileAttributes(PathFor(container_path)) != platform::kInvalidFileAttributes;
}

void TRollbackJournal::Verify(TCFRHugeFile& volume) {
  const std::string path = PathFor(volume.FileName());
  std::unique_ptr<TCFRAbstractFile> store =
      StoreEnvironment().NewDiskStore(path, /*read_only=*/true, /*exclusive=*/false);
  if (!store->Open(false)) {
    if (!Exists(volume.FileName())) return;
    RaiseJournalError(path, "cannot be opened");
  }
  JournalHeader header;
  if (!ReadHeader(*store, &header)) {
    RaiseUntrusted(path, volume.FileName(), "its header is incomplete or does not verify");
  }
  const JournalEntries entries = ReadEntries(*store, header, path, volume.FileName());
  CheckIdentity(volume, header, entries, path);
}

}  // namespace vor
