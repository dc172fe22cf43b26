// The rollback journal's file format and its checks, shared by the reading
// half of TRollbackJournal (rollback_journal.cpp: checking a journal another
// run left) and its writing half (rollback_journal_write.cpp: writing one,
// committing and playing one back). The file byte by byte: docs/format.md,
// section 15.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "container/volume/abstract_file.h"
#include "container/volume/multipart_volume.h"

namespace vor {
namespace journal_format {

inline constexpr uint8_t kJournalSignature[8] = {'Q', 'Z', 'C', 'F', 'R', 'J', 'N', 'L'};
inline constexpr uint32_t kJournalFormat = 2;
// Signature, format, page size, nonce, original size, container header CRC,
// creation CRC, part count.
inline constexpr int32_t kFixedHeaderSize = 8 + 4 + 4 + 8 + 8 + 4 + 4 + 4;
inline constexpr int32_t kRecordHeaderSize = 8;
inline constexpr int32_t kNewPartTag = -1;
inline constexpr int32_t kHeaderWriteTag = -2;
// The container header at volume data offset 0 (docs/format.md, section 4).
inline constexpr int32_t kContainerHeaderSize = 256;

struct JournalHeader {
  int32_t page_size = 0;
  uint64_t nonce = 0;
  int64_t original_size = 0;
  uint32_t container_crc = 0;  // CRC-32 of the container header when the change began
  uint32_t creation_crc = 0;
  std::vector<std::string> parts;
  int64_t size = 0;  // bytes of the header in the file
};

// What the entries of a journal say, all of them verified.
struct JournalEntries {
  std::vector<std::pair<int64_t, uint32_t>> pages;  // (offset of the record, length)
  std::vector<int32_t> page_numbers;
  std::vector<std::string> new_parts;
  std::vector<uint32_t> header_writes;  // CRC-32 of each container header written
  bool page0_saved = false;
};

// CRC-32 (reflected, polynomial 0xEDB88320), the journal's own checksum.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);
// The CRC-32 of the container header's fields fixed when the container was
// made.
uint32_t CreationCrc(const uint8_t* header);
// The CRC-32 of a record: the nonce, the record's header and its bytes.
uint32_t RecordCrc(uint64_t nonce, const uint8_t* record_header, const uint8_t* bytes,
                   uint32_t length);
std::string FoldCase(std::string name);
// Reads exactly size bytes at offset; false at the end of the journal.
bool ReadAt(TCFRAbstractFile& store, int64_t offset, uint8_t* data, int32_t size);
// Raises the failure of a disk operation on the journal with the kind the
// operating system's error gives it and the system's own words.
[[noreturn]] void RaiseJournalError(const std::string& path, const std::string& what);
// A journal that cannot be trusted: refused (kDamaged), kept, the container
// untouched.
[[noreturn]] void RaiseUntrusted(const std::string& path, const std::string& container,
                                 const std::string& why);
// Reads and checks the header; false when it is incomplete or damaged.
bool ReadHeader(TCFRAbstractFile& store, JournalHeader* header);
// Reads every entry behind the header and checks it; raises for one that
// does not verify.
JournalEntries ReadEntries(TCFRAbstractFile& store, const JournalHeader& header,
                           const std::string& path, const std::string& container);
// Checks that the journal belongs to this container in a state its
// transaction could have left; raises otherwise.
void CheckIdentity(TCFRHugeFile& volume, const JournalHeader& header, const JournalEntries& entries,
                   const std::string& path);

}  // namespace journal_format
}  // namespace vor
