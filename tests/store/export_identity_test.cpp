/*
 * Checks how an export is recognised as the one already stored, by its size, modification time and
 * SHA-256 digest. The fixture keeps one descriptor open on a small file while the tests rewrite it
 * and set its time by path, so the descriptor sees each change. Calls made to fail show when the
 * content is read and how a failure is told.
 */
#include "store/export_identity.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "store/connection.hpp"
#include "support/faulty_calls.hpp"
#include "support/temp_dir.hpp"

namespace tavrolin {
namespace {

class ExportIdentityTest : public testing::Test {
 protected:
  void SetUp() override {
    write("abc");
    fd_ = ::open(path_.c_str(), O_RDONLY);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  void write(std::string_view text) const {
    // The file is truncated in place, so fd_ still refers to it. The temporary stream closes at
    // the end of the statement, before a later set_modified, which the write would otherwise undo.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
  }
  void set_modified(std::int64_t ns) const {
    // The access time is left alone; the nanoseconds are split, so 1709251200987654321 becomes
    // 1709251200 s and 987654321 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  }

  // Declared before path_, whose initialiser uses it.
  test::TempDir folder_;
  std::string path_ = (folder_ / "Quarn_2024-02.txt").string();
  int fd_ = -1;
};

// The SHA-256 digest of "abc", the text SetUp writes, in lowercase hex.
constexpr std::string_view kAbc =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST_F(ExportIdentityTest, SizeTimeAndDigest) {
  set_modified(1709251200987654321);
  const ExportIdentity identity = identity_of(fd_, "Quarn_2024-02.txt", operating_system());
  EXPECT_EQ(identity.file, "Quarn_2024-02.txt");
  EXPECT_EQ(identity.size, 3);
  EXPECT_EQ(identity.modified_ns, 1709251200987654321);
  EXPECT_EQ(identity.sha256, kAbc);
}

// Unchanged: the same size and time without a read, or a touched file of the same bytes; a
// corrected one, even of the same size and time, once its time differs, is not.
TEST_F(ExportIdentityTest, UnchangedByTimeOrDigest) {
  set_modified(1709251200000000000);
  const ExportIdentity stored = identity_of(fd_, "Quarn_2024-02.txt", operating_system());
  test::FaultyCalls no_reads;
  // With pread failing, a true answer can come only from size and time.
  no_reads.fail(test::Call::Pread, 1, EIO, 1000);
  EXPECT_TRUE(unchanged(stored, fd_, no_reads));

  set_modified(1709251200000000001);
  EXPECT_TRUE(unchanged(stored, fd_, operating_system()));
  // One nanosecond of difference calls for the digest, and a file that cannot be read counts as
  // changed.
  EXPECT_FALSE(unchanged(stored, fd_, no_reads));

  // Still three bytes, so the size cannot give the change away.
  write("abd");
  set_modified(1709251200000000002);
  EXPECT_FALSE(unchanged(stored, fd_, operating_system()));
  set_modified(1709251200000000000);
  EXPECT_TRUE(unchanged(stored, fd_, operating_system()));  // what fstat alone can tell
}

TEST_F(ExportIdentityTest, FailuresAreNamed) {
  for (const test::Call call : {test::Call::Fstat, test::Call::Pread}) {
    test::FaultyCalls faulty;
    faulty.fail(call, 1, EIO);
    try {
      identity_of(fd_, "Quarn_2024-02.txt", faulty);
      ADD_FAILURE() << test::call_name(call);
    } catch (const StoreError& error) {
      EXPECT_STREQ(error.what(), "Quarn_2024-02.txt: Input/output error");
    }
    test::FaultyCalls again;
    again.fail(call, 1, EIO);
    ExportIdentity other;
    // Here a failed call gives false, where identity_of throws.
    EXPECT_FALSE(unchanged(other, fd_, again)) << test::call_name(call);
  }
}

}  // namespace
}  // namespace tavrolin
