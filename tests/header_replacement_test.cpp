// The build step's file work, in process: what its new file may and may not
// open, the permissions it ends with, what it leaves behind, and how the
// header's path and the stamp are opened (Linux and macOS).
#include "header_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

class Folder {
 public:
  Folder() {
    std::string pattern = ::testing::TempDir() + "header_replacement_XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Runs a shell command in the folder; its status.
  int Run(const std::string& command) const {
    return std::system(("cd '" + path_ + "' && " + command).c_str());
  }
  // Every name in the folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

void Write(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// Never waits: a FIFO that took a file's place reads as empty.
std::string Read(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (file == nullptr) return "<none>";
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

struct stat LinkStatus(const std::string& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

// The first name tried is where the test planted something; the second is free.
std::string PlantedThenFree(unsigned attempt) {
  return attempt == 0 ? ".planted.quorvane-tmp" : ".free.quorvane-tmp";
}

// Writes `text` through a new header and moves it over the header.
bool ReplaceWith(const HeaderFile& header, const std::string& text, std::string* reason,
                 NewHeader::NameSource names = TemporaryName) {
  NewHeader temporary(header);
  if (!temporary.Create(reason, names)) return false;
  std::fputs(text.c_str(), temporary.stream());
  if (std::fclose(temporary.stream()) != 0) return false;
  return temporary.MoveOverHeader(reason);
}

// Whatever sits at the name being tried (a file another user left, a link
// to a bystander, a hard link of one, a FIFO) is neither opened, followed,
// cut nor replaced: the next name is taken.
TEST(NewHeader, NeverOpensWhatSitsAtTheNameItTries) {
  struct Case {
    const char* what;
    const char* plant;  // shell command run in the folder
  };
  const Case cases[] = {
      {"a read-only file", "echo stale > .planted.quorvane-tmp && chmod 444 .planted.quorvane-tmp"},
      {"a writable file", "echo stale > .planted.quorvane-tmp"},
      {"a symbolic link to a bystander", "ln -s victim.txt .planted.quorvane-tmp"},
      {"a hard link of a bystander", "ln victim.txt .planted.quorvane-tmp"},
      {"a FIFO", "mkfifo .planted.quorvane-tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folder folder;
    Write(folder / "victim.txt", "bystander\n");
    ASSERT_EQ(folder.Run(c.plant), 0);
    const struct stat planted = LinkStatus(folder / ".planted.quorvane-tmp");
    const std::string planted_text =
        S_ISFIFO(planted.st_mode) ? "" : Read(folder / ".planted.quorvane-tmp");

    HeaderFile header;
    std::string reason;
    ASSERT_TRUE(header.Open((folder / "g_refl.h").c_str(), &reason)) << reason;
    EXPECT_TRUE(ReplaceWith(header, "table\n", &reason, PlantedThenFree)) << reason;

    EXPECT_EQ(Read(folder / "g_refl.h"), "table\n");
    EXPECT_EQ(Read(folder / "victim.txt"), "bystander\n");
    const struct stat after = LinkStatus(folder / ".planted.quorvane-tmp");
    EXPECT_EQ(after.st_ino, planted.st_ino);
    EXPECT_EQ(after.st_mode, planted.st_mode);
    if (!S_ISFIFO(planted.st_mode)) {
      EXPECT_EQ(Read(folder / ".planted.quorvane-tmp"), planted_text);
    }
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{".planted.quorvane-tmp", "g_refl.h", "victim.txt"}));
  }
}

// Private while it is written; then the header's permissions, without the
// set-id bits that would make a replaced file run as its new owner. A new
// header gets what Quorvane's would: 0666 less the umask.
TEST(NewHeader, IsPrivateUntilMovedThenTakesTheHeadersPermissionsLessSetId) {
  const mode_t old_umask = umask(022);
  struct Case {
    const char* what;
    int old_mode;  // -1: no header yet
    mode_t expected;
  };
  const Case cases[] = {
      {"a new header", -1, 0644},
      {"a header of 0640", 0640, 0640},
      {"a set-id header", 06755, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folder folder;
    if (c.old_mode >= 0) {
      Write(folder / "g_refl.h", "old\n");
      ASSERT_EQ(chmod((folder / "g_refl.h").c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    HeaderFile header;
    std::string reason;
    ASSERT_TRUE(header.Open((folder / "g_refl.h").c_str(), &reason)) << reason;
    NewHeader temporary(header);
    ASSERT_TRUE(temporary.Create(&reason, PlantedThenFree)) << reason;
    EXPECT_EQ(LinkStatus(folder / ".planted.quorvane-tmp").st_mode & 07777, 0600u);
    std::fputs("table\n", temporary.stream());
    ASSERT_EQ(std::fclose(temporary.stream()), 0);
    ASSERT_TRUE(temporary.MoveOverHeader(&reason)) << reason;
    EXPECT_EQ(LinkStatus(folder / "g_refl.h").st_mode & 07777, c.expected);
    EXPECT_EQ(Read(folder / "g_refl.h"), "table\n");
  }
  umask(old_umask);
}

// A run that ends before the move (a failure, an exception) takes its file
// with it; the header stays as it was.
TEST(NewHeader, RemovesItsFileUnlessMoved) {
  const Folder folder;
  Write(folder / "g_refl.h", "old\n");
  HeaderFile header;
  std::string reason;
  ASSERT_TRUE(header.Open((folder / "g_refl.h").c_str(), &reason)) << reason;
  {
    NewHeader temporary(header);
    ASSERT_TRUE(temporary.Create(&reason)) << reason;
    std::fputs("half a table", temporary.stream());
    std::fclose(temporary.stream());
    EXPECT_EQ(folder.Names().size(), 2u);
  }
  EXPECT_EQ(folder.Names(), std::set<std::string>{"g_refl.h"});
  EXPECT_EQ(Read(folder / "g_refl.h"), "old\n");
}

// A move the system refuses (here the header became a folder meanwhile) is
// reported with its reason, never as done; the new file goes, the folder
// stays.
TEST(NewHeader, AMoveTheSystemRefusesIsReportedAndUndone) {
  const Folder folder;
  Write(folder / "g_refl.h", "old\n");
  HeaderFile header;
  std::string reason;
  ASSERT_TRUE(header.Open((folder / "g_refl.h").c_str(), &reason)) << reason;
  {
    NewHeader temporary(header);
    ASSERT_TRUE(temporary.Create(&reason)) << reason;
    std::fputs("table\n", temporary.stream());
    ASSERT_EQ(std::fclose(temporary.stream()), 0);
    ASSERT_EQ(unlink((folder / "g_refl.h").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "g_refl.h").c_str(), 0755), 0);
    Write(folder / "g_refl.h/inside", "");
    EXPECT_FALSE(temporary.MoveOverHeader(&reason));
    EXPECT_EQ(reason, "Is a directory");
  }
  EXPECT_EQ(folder.Names(), std::set<std::string>{"g_refl.h"});
  EXPECT_EQ(Read(folder / "g_refl.h/inside"), "");
}

// Short and of one length whatever the header's name, so a header name of
// any length the system takes leaves room for it; each attempt a new name.
TEST(NewHeader, NamesAreShortAndNewAtEachAttempt) {
  std::set<std::string> names;
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryName(attempt);
    EXPECT_EQ(name.size(), 26u) << name;
    EXPECT_EQ(name.rfind(".quorvane-tmp"), 13u) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), kTemporaryNameAttempts);
}

// The path is opened by the system: a link is followed where it leads and
// the file there is replaced, the link staying a link; what the system
// will not write, or that has no folder to put a new file in, is refused
// with the system's reason.
TEST(HeaderFile, IsOpenedAsTheSystemOpensIt) {
  struct Case {
    const char* what;
    const char* make;  // shell command run in the folder
    const char* header;
    bool opens;
    HeaderFile::Kind kind;
    std::string reason;    // when refused
    const char* replaced;  // when opened as a regular file: where the table lands
  };
  const Case cases[] = {
      {"nothing there", "true", "g_refl.h", true, HeaderFile::Kind::kAbsent, "", "g_refl.h"},
      {"a file", "echo old > g_refl.h", "g_refl.h", true, HeaderFile::Kind::kRegular, "",
       "g_refl.h"},
      {"a link to a link to a file elsewhere",
       "mkdir real && echo old > real/x.h && ln -s real/x.h a.h && ln -s a.h g_refl.h", "g_refl.h",
       true, HeaderFile::Kind::kRegular, "", "real/x.h"},
      {"a link through a linked folder", "mkdir real && echo old > real/x.h && ln -s real r",
       "r/x.h", true, HeaderFile::Kind::kRegular, "", "real/x.h"},
      {"a link to nothing", "ln -s nowhere.h g_refl.h", "g_refl.h", false,
       HeaderFile::Kind::kAbsent, "a symbolic link to a file that does not exist", nullptr},
      {"a loop of links", "ln -s a.h g_refl.h && ln -s g_refl.h a.h", "g_refl.h", false,
       HeaderFile::Kind::kAbsent, std::strerror(ELOOP), nullptr},
      {"a folder", "mkdir g_refl.h", "g_refl.h", false, HeaderFile::Kind::kAbsent, "Is a directory",
       nullptr},
      {"a missing folder", "true", "nodir/g_refl.h", false, HeaderFile::Kind::kAbsent,
       std::strerror(ENOENT), nullptr},
      {"a FIFO with a reader", "mkfifo g_refl.h && (cat g_refl.h > /dev/null &) && sleep 0.2",
       "g_refl.h", true, HeaderFile::Kind::kStream, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folder folder;
    ASSERT_EQ(folder.Run(c.make), 0);
    HeaderFile header;
    std::string reason;
    EXPECT_EQ(header.Open((folder / c.header).c_str(), &reason), c.opens) << reason;
    if (!c.opens) {
      EXPECT_EQ(reason, c.reason);
      continue;
    }
    EXPECT_EQ(header.kind(), c.kind);
    if (c.replaced == nullptr) continue;
    const struct stat link_before = LinkStatus(folder / c.header);
    EXPECT_TRUE(ReplaceWith(header, "table\n", &reason)) << reason;
    EXPECT_EQ(Read(folder / c.replaced), "table\n");
    EXPECT_EQ(S_ISLNK(LinkStatus(folder / c.header).st_mode), S_ISLNK(link_before.st_mode));
  }
}

// A file already deleted, reached through a descriptor's name, has no
// folder to put a new file in: refused, and no stray file appears.
TEST(HeaderFile, RefusesAFileThatWasDeleted) {
  const Folder folder;
  Write(folder / "out.txt", "old\n");
  const int fd = open((folder / "out.txt").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(unlink((folder / "out.txt").c_str()), 0);
  HeaderFile header;
  std::string reason;
  EXPECT_FALSE(header.Open(("/dev/fd/" + std::to_string(fd)).c_str(), &reason));
  EXPECT_EQ(reason, "the file was deleted");
  EXPECT_EQ(folder.Names(), std::set<std::string>{});
  close(fd);
}

// The stamp never waits and is never half made: what cannot be a stamp is
// refused before the header is touched, and a stamp this run made is
// taken back unless it was touched.
TEST(Stamp, RefusesWhatCannotBeAStampAndTakesBackWhatItMade) {
  struct Case {
    const char* what;
    const char* make;
    const char* stamp;
    std::string reason;
  };
  const Case cases[] = {
      {"a missing folder", "true", "nodir/s.stamp", std::strerror(ENOENT)},
      {"a folder", "mkdir s.stamp", "s.stamp", std::strerror(EISDIR)},
      {"a FIFO nobody reads", "mkfifo s.stamp", "s.stamp", std::strerror(ENXIO)},
      // The reader ends when the stamp lets go of the FIFO.
      {"a FIFO somebody reads", "mkfifo s.stamp && (cat s.stamp > /dev/null &) && sleep 0.2",
       "s.stamp", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Folder folder;
    ASSERT_EQ(folder.Run(c.make), 0);
    Stamp stamp;
    std::string reason;
    EXPECT_FALSE(stamp.Open((folder / c.stamp).c_str(), &reason));
    EXPECT_EQ(reason, c.reason);
  }

  const Folder folder;
  {
    Stamp made;
    std::string reason;
    ASSERT_TRUE(made.Open((folder / "new.stamp").c_str(), &reason)) << reason;
    Write(folder / "old.stamp", "");
    Stamp existing;
    ASSERT_TRUE(existing.Open((folder / "old.stamp").c_str(), &reason)) << reason;
  }
  EXPECT_EQ(folder.Names(), std::set<std::string>{"old.stamp"});
  {
    Stamp made;
    std::string reason;
    ASSERT_TRUE(made.Open((folder / "new.stamp").c_str(), &reason)) << reason;
    EXPECT_TRUE(made.Touch(&reason)) << reason;
  }
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"new.stamp", "old.stamp"}));
}

}  // namespace
