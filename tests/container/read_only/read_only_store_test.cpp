// The store as the installer program links it (container/store/read_only):
// a container is never created or opened for writing, a journal another run
// left is refused as before (and never played back), the directory's and
// the page maps' changes are refused before anything in memory or on disk
// moves, and reading goes on as ever afterwards.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/coding.h"
#include "common/error.h"
#include "common/quoting.h"
#include "common/result_code.h"
#include "container/coffer.h"
#include "container/read_only/golden_copy_test.h"
#include "container/store/allocation_maps.h"
#include "container/store/dir_manager.h"
#include "container/store/open_mode.h"
#include "container/store/page_file.h"
#include "container/store/page_map.h"
#include "container/store/rollback_journal.h"
#include "container/stream/file_stream.h"
#include "platform/fs.h"

namespace vor {
namespace {

constexpr char kStored[] = "\\Docs\\type9.txt";
// Suffix of every refusal message; each expected message below ends with it.
constexpr char kReadsOnly[] = ": this program only reads containers";

// Runs call, which must raise; returns the error's kind and message.
struct Raised {
  // Defaults stand when call returns normally, so raised stays false and kind stays kGeneral. Only
  // EVorError is caught; any other exception leaves the test.
  bool raised = false;
  ErrorKind kind = ErrorKind::kGeneral;
  std::string message;
};
Raised Catch(const std::function<void()>& call) {
  Raised r;
  try {
    call();
  } catch (const EVorError& e) {
    r.raised = true;
    r.kind = e.Kind();
    r.message = e.what();
  }
  return r;
}

class ReadOnlyStoreTest : public testing::GoldenCopyTest {
 protected:
  std::string Journal() const { return TRollbackJournal::PathFor(File()); }
  // Both journal paths are checked, so a journal only begun under its new name also counts as left
  // behind.
  bool NoJournal() const {
    return !platform::FileExists(Journal()) &&
           !platform::FileExists(TRollbackJournal::NewPathFor(File()));
  }
  static std::string ReadStored(TCoffer& coffer, const std::string& name) {
    TCFRFileStream stream(&coffer, name, 0, "", "", "", 0);
    std::string out(static_cast<size_t>(stream.Size()), '\0');
    out.resize(static_cast<size_t>(stream.Read(&out[0], static_cast<int32_t>(out.size()))));
    return out;
  }
  // Every stored name under the root, depth first.
  static std::vector<std::string> Names(TCoffer& coffer, const std::string& folder = "") {
    std::vector<std::string> names;
    TSearchRec rec;
    // Each entry is listed by full backslash path, and a folder is listed before its contents
    // through the recursive call. FindClose runs once per level, after FindFirst or FindNext stops
    // returning 0.
    for (int32_t r = coffer.FindFirst(folder + "\\*", 0x3F, &rec); r == 0;
         r = coffer.FindNext(&rec)) {
      names.push_back(folder + "\\" + rec.Name);
      if ((rec.Attr & kFileAttributeDirectory) != 0) {
        for (const std::string& inner : Names(coffer, folder + "\\" + rec.Name)) {
          names.push_back(inner);
        }
      }
    }
    coffer.FindClose(&rec);
    return names;
  }

  // A journal as a writer begins one for the container as it is now: its
  // parts, page size and header, and no entries yet (built with zlib's
  // CRC-32, the journal's checksum).
  std::string SoundJournal() {
    // Opened read-only just to read the first 256 header bytes, the page size, the total size and
    // the part names.
    TPageFileManager page_file(File(), kOpenModeRead, "", "", "", false, 4096, 8, -1);
    TCFRHugeFile& volume = *page_file.Store();
    uint8_t header[256];
    volume.Seek(0, 0);
    EXPECT_EQ(volume.Read(header, 256), 256);
    // A fixed part of 44 bytes: an eight-byte signature, then 2 at offset 8, page size at 12, a
    // 64-bit nonce at 16, total size at 24, CRC-32 of all 256 header bytes at 32, a second CRC at
    // 36, and the part count at 40.
    std::vector<uint8_t> bytes(44);
    std::memcpy(bytes.data(), "QZCFRJNL", 8);
    EncodeFixed32(bytes.data() + 8, 2);
    EncodeFixedI32(bytes.data() + 12, page_file.Header().PageSize);
    EncodeFixed64(bytes.data() + 16, 0x0123456789ABCDEFu);
    EncodeFixedI64(bytes.data() + 24, volume.GetSize());
    EncodeFixed32(bytes.data() + 32, static_cast<uint32_t>(crc32(0, header, 256)));
    EncodeFixed32(bytes.data() + 36,
                  static_cast<uint32_t>(crc32(crc32(0, header + 12, 16), header + 52, 173)));
    EncodeFixed32(bytes.data() + 40, static_cast<uint32_t>(volume.PartCount()));
    for (size_t i = 0; i < volume.PartCount(); ++i) {
      // Each part adds a 2-byte length and its file name without folder; for example, a one-part
      // container whose name has 9 characters adds 11 bytes.
      const std::string name = platform::ExtractFileName(volume.Part(i).FileName());
      uint8_t length[2];
      EncodeFixed16(length, static_cast<uint16_t>(name.size()));
      bytes.insert(bytes.end(), length, length + 2);
      bytes.insert(bytes.end(), name.begin(), name.end());
    }
    uint8_t crc[4];
    // The trailing CRC-32 covers everything before it, the part list included, and is appended
    // last.
    EncodeFixed32(crc, static_cast<uint32_t>(crc32(0, bytes.data(), bytes.size())));
    bytes.insert(bytes.end(), crc, crc + 4);
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(ReadOnlyStoreTest, CreatingOrOpeningForWritingIsRefusedBeforeTheFileIsTouched) {
  const std::string fresh = Path("fresh.cfr");
  struct Case {
    const char* name;
    std::string file;
    uint16_t mode;
    std::string message;
  };
  // Both opening an existing container for writing and creating a container, new or over an
  // existing one, must fail with the quoted path in the message.
  const Case cases[] = {
      {"read and write", File(), kOpenModeReadWrite,
       SingleQuoted(File()) + " cannot be opened for writing" + kReadsOnly},
      {"exclusive read and write", File(), kOpenModeExclusiveReadWrite,
       SingleQuoted(File()) + " cannot be opened for writing" + kReadsOnly},
      {"create over a container", File(), kOpenModeCreate,
       SingleQuoted(File()) + " cannot be created" + kReadsOnly},
      {"create a new one", fresh, kOpenModeCreate,
       SingleQuoted(fresh) + " cannot be created" + kReadsOnly},
  };
  // Through the page file and through the container above it.
  const struct {
    const char* name;
    std::function<void(const std::string&, uint16_t)> open;
  } layers[] = {
      {"page file",
       [](const std::string& file, uint16_t mode) {
         TPageFileManager page_file(file, mode, "", "", "", false, 4096, 8, -1);
       }},
      {"container",
       [](const std::string& file, uint16_t mode) { TCoffer coffer(file, mode, "", "", "", 0); }},
  };
  for (const auto& layer : layers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(layer.name) + ", " + c.name);
      const Raised r = Catch([&] { layer.open(c.file, c.mode); });
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(r.kind, ErrorKind::kReadOnly);
      EXPECT_EQ(r.message, c.message);
      // After each refusal the container is byte for byte the same, no fresh file appeared and no
      // journal was begun.
      EXPECT_EQ(ReadAll(File()), original_);
      EXPECT_FALSE(platform::FileExists(fresh));
      EXPECT_TRUE(NoJournal());
    }
  }
  // The container still opens and reads.
  TCoffer coffer(File(), kOpenModeRead, "", "", "", 0);
  EXPECT_FALSE(ReadStored(coffer, kStored).empty());
}

TEST_F(ReadOnlyStoreTest, LeftJournalIsRefusedAsBeforeAndNeverPlayedBack) {
  const std::string sound = SoundJournal();
  std::string damaged = sound;
  // Byte 20 lies inside the 64-bit field written at offset 16, so one flipped bit there leaves the
  // layout intact but the journal no longer verifies.
  damaged[20] = static_cast<char>(damaged[20] ^ 0x01);  // the nonce: the header's CRC fails
  struct Case {
    const char* name;
    const std::string& journal;
    std::function<void()> open;
    ErrorKind kind;
    std::string message_part;
  };
  // Opening for reading reports the journal's state: unfinished when sound, damaged when not.
  // Every writing path reports read-only even with a damaged journal, so the read-only check comes
  // before the journal is judged.
  const Case cases[] = {
      {"read, sound journal", sound, [&] { TCoffer c(File(), kOpenModeRead, "", "", "", 0); },
       ErrorKind::kUnfinished, "has an unfinished change"},
      {"read, damaged journal", damaged, [&] { TCoffer c(File(), kOpenModeRead, "", "", "", 0); },
       ErrorKind::kDamaged, "its header is incomplete or does not verify"},
      {"recover, sound journal", sound, [&] { TCoffer::Recover(File()); }, ErrorKind::kReadOnly,
       "cannot be opened for writing"},
      {"open for writing, sound journal", sound,
       [&] { TCoffer c(File(), kOpenModeReadWrite, "", "", "", 0); }, ErrorKind::kReadOnly,
       "cannot be opened for writing"},
      {"open for writing, damaged journal", damaged,
       [&] { TCoffer c(File(), kOpenModeReadWrite, "", "", "", 0); }, ErrorKind::kReadOnly,
       "cannot be opened for writing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The journal is rewritten for each case; the check after the call shows it was neither played
    // back nor removed.
    ASSERT_TRUE(WriteAll(Journal(), c.journal));
    const Raised r = Catch(c.open);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.kind, c.kind) << r.message;
    EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
    EXPECT_EQ(ReadAll(Journal()), c.journal);
    EXPECT_EQ(ReadAll(File()), original_);
  }
}

TEST_F(ReadOnlyStoreTest, DirectoryChangesAreRefusedAndNothingMoves) {
  {
    TCoffer coffer(File(), kOpenModeRead, "", "", "", 0);
    const std::string content = ReadStored(coffer, kStored);
    const std::vector<std::string> names = Names(coffer);
    ASSERT_FALSE(content.empty());
    ASSERT_FALSE(names.empty());
    // The directory page that holds the stored file's record.
    TFreeSpaceManager free_space(coffer.PageFile());
    const TDIRManager directory(coffer.PageFile(), free_space);
    const int32_t page_of_record =
        directory.DIRPageNos().Item(directory.GetIndex(kStored) / directory.EntriesPerPage());
    const std::string record_refused =
        "TDIRManager.WriteItem - can not save page, pageNo = " + std::to_string(page_of_record);
    // A call returns a result (refused by LastError) or raises message.
    struct Case {
      const char* name;
      std::function<int64_t()> call;
      int64_t result;
      std::string message;  // empty: returns result with LastError the refusal
    };
    // New names fail by returning -1 with the refusal in LastError. Changes to kStored's existing
    // record raise instead, naming the directory page that could not be saved.
    const Case cases[] = {
        {"create a new file", [&] { return coffer.FileCreate("\\new.txt", "", "", ""); }, -1, ""},
        {"create a new file by opening",
         [&] { return coffer.FileOpen("\\new.txt", 0xFFFF, "", "", ""); }, -1, ""},
        {"create a file with a password",
         [&] { return coffer.FileCreate("\\p.txt", "pw", "", ""); }, -1, ""},
        {"create a folder", [&] { return coffer.CreateFolder("\\New\\Deeper"); }, -1, ""},
        {"create over a stored file", [&] { return coffer.FileCreate(kStored, "", "", ""); }, 0,
         record_refused},
        {"delete", [&] { return int64_t{coffer.DeleteFile(kStored)}; }, 0, record_refused},
        {"set attributes", [&] { return int64_t{coffer.FileSetAttr(kStored, 0x01)}; }, 0,
         record_refused},
        {"set times", [&] { return int64_t{coffer.FileSetTimes(kStored, 1, 2, 3)}; }, 0,
         record_refused},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.message.empty()) {
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(coffer.LastError(), kPageWriteHeaderError);
        EXPECT_EQ(coffer.LastErrorKind(), ErrorKind::kReadOnly);
      } else {
        const Raised r = Catch([&] { c.call(); });
        EXPECT_TRUE(r.raised);
        EXPECT_EQ(r.kind, ErrorKind::kReadOnly);
        EXPECT_EQ(r.message, c.message);
      }
      // Nothing changed in memory either.
      EXPECT_EQ(Names(coffer), names);
      EXPECT_FALSE(coffer.FileExists("\\new.txt"));
      EXPECT_EQ(ReadStored(coffer, kStored), content);
    }
  }
  // Checked after the container is destroyed, so a write on close or a journal begun on close
  // would also show.
  EXPECT_EQ(ReadAll(File()), original_);
  EXPECT_TRUE(NoJournal());
}

TEST_F(ReadOnlyStoreTest, PageMapKeepsSizesWithinItsPagesAndRefusesOthers) {
  TPageFileManager page_file(File(), kOpenModeRead, "", "", "", false, 4096, 8, -1);
  TFreeSpaceManager free_space(page_file);
  TDIRManager directory(page_file, free_space);
  TUserFilePageMapManager maps(page_file, free_space);
  // The largest stored file.
  TFileRec stored;
  // Keeps the record with a page map and the largest FileSize, so the resize cases have at least
  // two data pages to work with.
  for (int32_t i = 0; i < directory.DirArray().ItemCount(); ++i) {
    const TFileRec rec = directory.ReadItem(i);
    if (rec.FirstMapPageNo != -1 && rec.FileSize > stored.FileSize) stored = rec;
  }
  const int64_t data_size = page_file.PageDataSize();
  // The number of data pages the stored size needs; the case sizes below are placed around its
  // boundaries.
  const int32_t pages = maps.PagesForSize(stored.FileSize);
  ASSERT_GE(pages, 2) << "the fixture needs a file of two pages or more";
  std::shared_ptr<const TIntegerArray> map_before;
  std::shared_ptr<const TIntegerArray> data_before;
  maps.GetMaps(stored, &map_before, &data_before);
  const std::vector<int32_t> data_pages = data_before->ToVector();

  struct Case {
    const char* name;
    int64_t size;
    bool kept;
  };
  // A resize is kept only when the page count stays the same. With pages 3 and data size D, sizes
  // 2D+1 through 3D keep three pages and are accepted. 2D, 3D+1 and 0 would change the maps and
  // are refused.
  const Case cases[] = {
      {"the same size", stored.FileSize, true},
      {"cut within the last page", (pages - 1) * data_size + 1, true},
      {"grown within the last page", pages * data_size, true},
      {"one page fewer", (pages - 1) * data_size, false},
      {"one page more", pages * data_size + 1, false},
      {"empty", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFileRec rec = stored;
    // Works on a copy, so the check below shows a refused or kept resize never moved the record's
    // first map page.
    EXPECT_EQ(maps.ResizeFile(rec, true, c.size), c.kept);
    if (!c.kept) {
      EXPECT_EQ(maps.LastError(), kPageWriteHeaderError);
      EXPECT_EQ(page_file.LastFailureKind(), ErrorKind::kReadOnly);
    }
    EXPECT_EQ(rec.FirstMapPageNo, stored.FirstMapPageNo);
    std::shared_ptr<const TIntegerArray> map_after;
    std::shared_ptr<const TIntegerArray> data_after;
    // Maps are read again from the unchanged record each time, so the same page list and map size
    // show nothing was freed or added.
    maps.GetMaps(stored, &map_after, &data_after);
    EXPECT_EQ(data_after->ToVector(), data_pages);
    EXPECT_EQ(map_after->Count(), map_before->Count());
  }
  // A file without pages: only the empty size needs nothing.
  TFileRec empty = stored;
  empty.FirstMapPageNo = -1;
  empty.FileSize = 0;
  EXPECT_TRUE(maps.ResizeFile(empty, true, 0));
  EXPECT_FALSE(maps.ResizeFile(empty, true, 1));
  EXPECT_EQ(empty.FirstMapPageNo, -1);
  EXPECT_EQ(ReadAll(File()), original_);
}

TEST_F(ReadOnlyStoreTest, PageFileGrowsNeverAndHasNoTransaction) {
  TPageFileManager page_file(File(), kOpenModeRead, "", "", "", false, 4096, 8, -1);
  const int32_t pages = page_file.Header().FilePageCount;
  // Growing the page file is refused, and the in-memory page count does not move either.
  EXPECT_FALSE(page_file.AddPages(1));
  EXPECT_EQ(page_file.LastFailureKind(), ErrorKind::kReadOnly);
  EXPECT_EQ(page_file.Header().FilePageCount, pages);
  // Changing the header in memory and saving it is allowed to run, but the file comparison at the
  // end shows nothing reached disk.
  page_file.Header().DefaultCompression = 7;
  page_file.SaveHeader();
  // No transaction ever begins; a commit reports success with nothing to commit, and a rollback
  // has nothing to undo.
  EXPECT_FALSE(page_file.InTransaction());
  EXPECT_TRUE(page_file.CommitTransaction());
  page_file.RollbackTransaction();
  EXPECT_EQ(ReadAll(File()), original_);
  EXPECT_TRUE(NoJournal());
}

}  // namespace
}  // namespace vor
