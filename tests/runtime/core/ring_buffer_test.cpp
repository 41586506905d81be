/*
 * Checks the byte ring buffer through its fields start, end, count, capacity and data. The fixture
 * records the live block count at construction, and after RingBufferTerm it requires data to be
 * null and every block freed. The tests cover wrapped reads and peeks, refused reads, growth while
 * the held bytes wrap, and failed reserves and writes that leave the contents as they were.
 */
#include "runtime/core/ring_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "runtime/core/debug_alloc.h"

namespace {

// Peek 1 copies without removing; peek 0 also removes the bytes.
std::vector<uint8_t> Read(RINGBUF* ring, int size, int peek) {
  std::vector<uint8_t> out(static_cast<size_t>(size));
  EXPECT_EQ(RingBufferRead(ring, out.data(), size, peek), 0);
  return out;
}

// count bytes counting up from first, wrapping past 255 back to 0.
std::vector<uint8_t> Sequence(int first, int count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(first));
  return bytes;
}

class RingBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { RingBufferInit(&ring_); }
  void TearDown() override {
    RingBufferTerm(&ring_);
    EXPECT_EQ(ring_.data, nullptr);
    EXPECT_EQ(MemLiveBlockCount(), blocksBefore_);
  }
  RINGBUF ring_;
  // Initialized at construction, before SetUp, so it counts the blocks live before the ring owns
  // any.
  int64_t blocksBefore_ = MemLiveBlockCount();
};

TEST_F(RingBufferTest, WrappedBytesComeOutInOrder) {
  // Capacity 10, start 8, count 5: storage bytes 8, 9, 0, 1, 2.
  ASSERT_EQ(RingBufferReserve(&ring_, 10), 0);
  // The reserve gives at least ten bytes; setting capacity to 10 makes the index arithmetic wrap
  // at ten.
  ring_.capacity = 10;  // use exactly ten bytes of the storage
  uint8_t* storage = static_cast<uint8_t*>(ring_.data);
  for (int i = 0; i < 10; ++i) storage[i] = static_cast<uint8_t>(100 + i);
  ring_.start = 8;
  ring_.count = 5;
  // end is (start + count) % capacity = (8 + 5) % 10 = 3.
  ring_.end = 3;
  EXPECT_EQ(Read(&ring_, 5, 1), (std::vector<uint8_t>{108, 109, 100, 101, 102}));
  EXPECT_EQ(Read(&ring_, 5, 1), (std::vector<uint8_t>{108, 109, 100, 101, 102}));  // peeking removes nothing
  EXPECT_EQ(Read(&ring_, 2, 0), (std::vector<uint8_t>{108, 109}));
  // Taking the bytes at 8 and 9 moves start past the last storage byte back to 0.
  EXPECT_EQ(ring_.start, 0);
  EXPECT_EQ(ring_.count, 3);
  EXPECT_EQ(Read(&ring_, 3, 0), (std::vector<uint8_t>{100, 101, 102}));
  EXPECT_EQ(ring_.count, 0);
}

TEST_F(RingBufferTest, ReadsCheckWhatIsHeld) {
  uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(RingBufferRead(&ring_, out, 0, 0), 0);  // nothing asked, nothing held
  ASSERT_EQ(RingBufferWrite(&ring_, "abc", 3), 0);
  EXPECT_EQ(RingBufferRead(&ring_, out, 4, 0), -1);
  EXPECT_EQ(RingBufferRead(&ring_, out, -1, 0), -1);
  EXPECT_EQ(out[0], 9);  // a refused read copies nothing
  EXPECT_EQ(ring_.count, 3);
  EXPECT_EQ(RingBufferRead(&ring_, out, 3, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
}

TEST_F(RingBufferTest, GrowingAWrappedRingKeepsEveryByteInOrder) {
  // Fill, drain part and write again so that the held bytes wrap, then force
  // several grows with writes larger than the free room.
  std::vector<uint8_t> expected;
  int next = 0;
  auto write = [&](int count) {
    std::vector<uint8_t> bytes = Sequence(next, count);
    next += count;
    ASSERT_EQ(RingBufferWrite(&ring_, bytes.data(), count), 0);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  };
  auto read = [&](int count) {
    std::vector<uint8_t> got = Read(&ring_, count, 0);
    std::vector<uint8_t> want(expected.begin(), expected.begin() + count);
    expected.erase(expected.begin(), expected.begin() + count);
    ASSERT_EQ(got, want);
  };
  write(600);
  int firstCapacity = ring_.capacity;
  // On the first grow the ring holds 0 bytes, so the new capacity is 0 * 3 / 2 + 600 +
  // kRingBufferGrowSlack.
  EXPECT_EQ(firstCapacity, 0 * 3 / 2 + 600 + kRingBufferGrowSlack);
  read(500);
  write(1400);  // wraps within the first storage
  EXPECT_EQ(ring_.capacity, firstCapacity);
  // After the 500-byte read, 100 bytes are held at 500 to 599; the 1400-byte write wraps, leaving
  // end below start.
  EXPECT_LT(ring_.end, ring_.start);
  write(2000);  // grows while wrapped
  // 1500 bytes are held when 2000 more are asked for, so the capacity becomes 1500 * 3 / 2 + 2000
  // + slack, and the bytes are moved so that start is 0.
  EXPECT_EQ(ring_.capacity, 1500 * 3 / 2 + 2000 + kRingBufferGrowSlack);
  EXPECT_EQ(ring_.start, 0);
  read(1500);
  write(3000);
  read(static_cast<int>(expected.size()));
  EXPECT_EQ(ring_.count, 0);
}

TEST_F(RingBufferTest, AFailedGrowKeepsWhatTheRingHolds) {
  ASSERT_EQ(RingBufferWrite(&ring_, "hello", 5), 0);
  void* storage = ring_.data;
  int capacity = ring_.capacity;
  // More than a ring's 32-bit capacity can hold.
  EXPECT_EQ(RingBufferReserve(&ring_, INT32_MAX - 10), -1);
  // INT32_MAX - 3 more bytes on top of the 5 held overflows a 32-bit capacity, and a negative
  // reserve is refused too.
  EXPECT_EQ(RingBufferWrite(&ring_, "x", INT32_MAX - 3), -1);
  EXPECT_EQ(RingBufferReserve(&ring_, -1), -1);
  // The refused calls keep the storage pointer, capacity and count as they were.
  EXPECT_EQ(ring_.data, storage);
  EXPECT_EQ(ring_.capacity, capacity);
  EXPECT_EQ(ring_.count, 5);
  char out[5];
  ASSERT_EQ(RingBufferRead(&ring_, out, 5, 0), 0);
  EXPECT_EQ(std::string(out, 5), "hello");
}

}  // namespace
