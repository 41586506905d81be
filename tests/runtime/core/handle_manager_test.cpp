/*
 * Exercises the handle manager through a fixture that starts each test with a value-initialized
 * HANDLEMANAGE and zeroed callback counters, and terminates the manager afterwards only if the
 * test left it initialized. A handle packs kind bits, a check number shifted by kHandleCheckShift,
 * and a slot index. The tests confirm several rules: every accessor refuses stale and forged
 * handles, check numbers advance per slot and survive termination, and free slots are taken above
 * the highest used slot, then below the lowest, then by a scan. The delete callback's return value
 * decides whether a delete really frees the record.
 */
#include "runtime/core/handle_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every handle in these tests carries the graphic kind bits, so a handle of any other kind counts
// as forged.
constexpr int kKind = kHandleKindGraphic;

// The HANDLEINFO header comes first, so a HANDLEINFO pointer from the manager can be cast back to
// the whole record, as KeepOddPayload and the tests do.
struct TestRecord {
  HANDLEINFO info;
  int payload;
};

// These counters are written by the callbacks below and reset in SetUp, so each test counts from
// zero.
int gAdded = 0;
int gKeepOnDelete = 0;
int gDeleted = 0;

void CountAdd(HANDLEINFO*) { ++gAdded; }
// Delete callback: counts each call and returns gKeepOnDelete; DeleteCallbackCanKeepTheHandle
// shows that a nonzero return keeps the record alive.
int MaybeKeep(HANDLEINFO*) {
  ++gDeleted;
  return gKeepOnDelete;
}
// Keep filter for DeleteAllHandles: a record with an odd payload returns 1 and is kept, and a
// record with an even payload returns 0 and is deleted.
int KeepOddPayload(HANDLEINFO* info) { return reinterpret_cast<TestRecord*>(info)->payload % 2; }

class HandleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gAdded = gDeleted = gKeepOnDelete = 0;
    // Value-initialization clears initialized, count and the stored check numbers, so each test
    // sees a manager never used before.
    manager_ = HANDLEMANAGE{};
  }
  void TearDown() override {
    // Cleared before termination so the delete callback lets every remaining handle go.
    gKeepOnDelete = 0;
    if (manager_.initialized) TermHandleManager(&manager_);
  }
  void Init(int maxCount) {
    // Registers CountAdd and MaybeKeep as the add and delete callbacks; the whole TestRecord is
    // the record size, which is why allocSize starts at sizeof(TestRecord).
    ASSERT_EQ(0, InitHandleManager(&manager_, kKind, sizeof(TestRecord), maxCount, CountAdd, MaybeKeep, "test"));
  }
  // Splits a handle with the same masks the manager uses, giving the slot index and the check
  // number.
  static int Slot(int handle) { return handle & kHandleSlotBits; }
  static int Check(int handle) { return (handle & kHandleCheckBits) >> kHandleCheckShift; }

  HANDLEMANAGE manager_;
};

TEST_F(HandleManagerTest, NumbersHandlesByKindCheckAndSlot) {
  Init(16);
  int first = NewHandle(&manager_, -1);
  // The first handle from a fresh manager has slot 0 and check number 1, so check numbers for a
  // slot start at 1.
  EXPECT_EQ(kKind | (1 << kHandleCheckShift) | 0, first);
  EXPECT_EQ(1, gAdded);
  HANDLEINFO* info = GetHandleInfo(&manager_, first);
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(first, info->handle);
  EXPECT_EQ(static_cast<int>(sizeof(TestRecord)), info->allocSize);
  EXPECT_EQ(0, reinterpret_cast<TestRecord*>(info)->payload);  // records start zeroed

  ASSERT_EQ(0, DeleteHandle(&manager_, first));
  // Slot 0 is reused, and its check number rises to 2, which makes the first handle stale.
  int second = NewHandle(&manager_, -1);
  EXPECT_EQ(0, Slot(second));
  EXPECT_EQ(2, Check(second));
}

// One slot is reused 1022 times, so its check numbers run from 1 to 1022; the next wraps to 0, not
// 1023, and the handle stays non-negative, then continues with 1.
TEST_F(HandleManagerTest, CheckNumbersWrapAfter1022) {
  Init(4);
  int handle = -1;
  for (int i = 0; i < 1022; ++i) {
    handle = NewHandle(&manager_, -1);
    ASSERT_EQ(0, DeleteHandle(&manager_, handle));
  }
  EXPECT_EQ(1022, Check(handle));
  int wrapped = NewHandle(&manager_, -1);
  EXPECT_EQ(0, Check(wrapped));
  EXPECT_GE(wrapped, 0);
  EXPECT_EQ(1, Check(NewHandle(&manager_, -1)));
}

TEST_F(HandleManagerTest, RefusesStaleAndForgedHandles) {
  Init(8);
  int stale = NewHandle(&manager_, -1);
  ASSERT_EQ(0, DeleteHandle(&manager_, stale));
  int live = NewHandle(&manager_, -1);
  ASSERT_EQ(Slot(stale), Slot(live));  // the same slot, a newer check number

  // Each value must be refused by all six accessors: the stale check number, -1, the sign bit set,
  // the wrong kind bits, slot 8 in an 8-slot table, slot 0xFFFF, slot 3 that holds nothing, and
  // check number 1023, which the wrap test shows is never handed out.
  const int forged[] = {
      stale,
      -1,
      live | static_cast<int>(0x80000000u),                           // negative
      (live & ~kHandleKindBits) | kHandleKindSound,                   // another kind
      (live & ~kHandleSlotBits) | 8,                                  // slot beyond the table
      (live & ~kHandleSlotBits) | 0xFFFF,                             // slot far beyond the table
      (live & ~kHandleSlotBits) | 3,                                  // an empty slot
      (live & ~kHandleCheckBits) | (1023 << kHandleCheckShift),       // a check number never given
  };
  for (int handle : forged) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(nullptr, GetHandleInfo(&manager_, handle));
    EXPECT_EQ(nullptr, GetHandleInfoLoading(&manager_, handle));
    EXPECT_EQ(-1, DeleteHandle(&manager_, handle));
    EXPECT_EQ(-1, ResizeHandleData(&manager_, handle, 128));
    EXPECT_EQ(-1, IncHandleLoadCount(&manager_, handle, 0));
    EXPECT_EQ(-1, DecHandleLoadCount(&manager_, handle));
  }
  // The refused calls removed nothing: the live handle still resolves and the count is still 1.
  EXPECT_NE(nullptr, GetHandleInfo(&manager_, live));
  EXPECT_EQ(1, manager_.count);
}

TEST_F(HandleManagerTest, ChoosesSlotsAtTheEndsOfTheUsedRangeThenScans) {
  Init(10);
  std::vector<int> handles;
  for (int i = 0; i < 10; ++i) handles.push_back(NewHandle(&manager_, -1));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i, Slot(handles[i]));
  // All ten slots are taken, so NewHandle returns -1.
  EXPECT_EQ(-1, NewHandle(&manager_, -1));  // full

  ASSERT_EQ(0, DeleteHandle(&manager_, handles[5]));
  EXPECT_EQ(5, Slot(NewHandle(&manager_, -1)));  // no room above 9 or below 0: the scan finds 5

  // Deleting slot 9 lowers highestUsed to 8, and deleting slots 0 and 1 raises lowestUsed to 2;
  // the next three handles show the order in which slots are chosen.
  ASSERT_EQ(0, DeleteHandle(&manager_, handles[9]));
  EXPECT_EQ(8, manager_.highestUsed);
  ASSERT_EQ(0, DeleteHandle(&manager_, handles[0]));
  ASSERT_EQ(0, DeleteHandle(&manager_, handles[1]));
  EXPECT_EQ(2, manager_.lowestUsed);
  EXPECT_EQ(9, Slot(NewHandle(&manager_, -1)));  // above the highest first
  EXPECT_EQ(1, Slot(NewHandle(&manager_, -1)));  // then below the lowest, never down to 0
  EXPECT_EQ(0, Slot(NewHandle(&manager_, -1)));  // slot 0 only by the scan
}

TEST_F(HandleManagerTest, RequestedHandleKeepsItsSlotAndCheckNumber) {
  Init(8);
  // Kind, check number 77 and slot 6: the handle is given back unchanged while slot 6 is free.
  int requested = kKind | (77 << kHandleCheckShift) | 6;
  EXPECT_EQ(requested, NewHandle(&manager_, requested));
  // Occupied: another slot, still the requested check number.
  int again = NewHandle(&manager_, requested);
  EXPECT_NE(6, Slot(again));
  EXPECT_EQ(77, Check(again));
  // A requested slot outside the table is never used.
  int outside = NewHandle(&manager_, kKind | (5 << kHandleCheckShift) | 500);
  EXPECT_LT(Slot(outside), 8);
}

TEST_F(HandleManagerTest, DeleteCallbackCanKeepTheHandle) {
  Init(4);
  int handle = NewHandle(&manager_, -1);
  gKeepOnDelete = 1;
  // The delete returns 0 even though the callback kept the record; only the second delete, where
  // the callback returns 0, frees it, so the callback runs twice.
  EXPECT_EQ(0, DeleteHandle(&manager_, handle));
  EXPECT_NE(nullptr, GetHandleInfo(&manager_, handle));
  gKeepOnDelete = 0;
  EXPECT_EQ(0, DeleteHandle(&manager_, handle));
  EXPECT_EQ(nullptr, GetHandleInfo(&manager_, handle));
  EXPECT_EQ(2, gDeleted);
}

TEST_F(HandleManagerTest, TerminationKeepsCheckNumbersSoOldHandlesStayRefused) {
  Init(4);
  int old = NewHandle(&manager_, -1);
  // Termination succeeds once and then returns -1; afterwards NewHandle fails and lookups return
  // null.
  ASSERT_EQ(0, TermHandleManager(&manager_));
  EXPECT_EQ(-1, TermHandleManager(&manager_));
  EXPECT_EQ(-1, NewHandle(&manager_, -1));
  EXPECT_EQ(nullptr, GetHandleInfo(&manager_, old));

  Init(4);
  int fresh = NewHandle(&manager_, -1);
  // After re-initialization the same slot gets the next check number, so the handle from before
  // termination is still refused.
  EXPECT_EQ(Slot(old), Slot(fresh));
  EXPECT_EQ(Check(old) + 1, Check(fresh));
  EXPECT_EQ(nullptr, GetHandleInfo(&manager_, old));
  // Initializing a manager that is already initialized returns -1.
  EXPECT_EQ(-1, InitHandleManager(&manager_, kKind, sizeof(TestRecord), 4, nullptr, nullptr, "test"));
}

TEST_F(HandleManagerTest, ResizeMovesTheRecordAndKeepsTheList) {
  Init(8);
  int a = NewHandle(&manager_, -1);
  int b = NewHandle(&manager_, -1);
  int c = NewHandle(&manager_, -1);
  reinterpret_cast<TestRecord*>(GetHandleInfo(&manager_, b))->payload = 1234;
  ASSERT_EQ(0, ResizeHandleData(&manager_, b, 4096));
  auto* record = reinterpret_cast<TestRecord*>(GetHandleInfo(&manager_, b));
  EXPECT_EQ(1234, record->payload);
  EXPECT_EQ(4096, record->info.allocSize);
  // A size of 4 is below the HANDLEINFO header, so the resize is refused and the 4096-byte record
  // stays.
  EXPECT_EQ(-1, ResizeHandleData(&manager_, b, 4));  // smaller than the header

  // Newest first, and every node points back at its own record.
  std::vector<int> order;
  // The walk runs from listHead.next to the listTail sentinel. Each node's data points at the
  // record that holds the node, even after b was moved by the resize. Each prev link mirrors the
  // next link, and new handles are inserted at the head, so the order is c, b, a.
  for (HANDLELIST* node = manager_.listHead.next; node != &manager_.listTail; node = node->next) {
    EXPECT_EQ(node, &static_cast<HANDLEINFO*>(node->data)->list);
    EXPECT_EQ(node, node->next->prev);
    order.push_back(node->handle);
  }
  EXPECT_EQ((std::vector<int>{c, b, a}), order);
}

TEST_F(HandleManagerTest, DeleteAllHonoursTheKeepFilter) {
  Init(16);
  std::vector<int> handles;
  for (int i = 0; i < 6; ++i) {
    int handle = NewHandle(&manager_, -1);
    reinterpret_cast<TestRecord*>(GetHandleInfo(&manager_, handle))->payload = i;
    handles.push_back(handle);
  }
  // Payloads 0 to 5: the filter keeps 1, 3 and 5, so three handles remain.
  ASSERT_EQ(0, DeleteAllHandles(&manager_, KeepOddPayload));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(i % 2 == 1, GetHandleInfo(&manager_, handles[i]) != nullptr) << i;
  EXPECT_EQ(3, manager_.count);
  // A null filter deletes every handle, after which count, lowestUsed and highestUsed are all back
  // to 0.
  ASSERT_EQ(0, DeleteAllHandles(&manager_, nullptr));
  EXPECT_EQ(0, manager_.count);
  EXPECT_EQ(0, manager_.lowestUsed);
  EXPECT_EQ(0, manager_.highestUsed);
}

TEST_F(HandleManagerTest, LoadingHandlesAreRefusedByGettersUntilTheLoadEnds) {
  Init(4);
  int handle = NewHandle(&manager_, -1);
  // While the load count is raised, GetHandleInfo refuses the handle, but GetHandleInfoLoading
  // returns it with the task index passed here (7); after DecHandleLoadCount the plain getter
  // works again.
  ASSERT_EQ(0, IncHandleLoadCount(&manager_, handle, 7));
  EXPECT_EQ(nullptr, GetHandleInfo(&manager_, handle));
  ASSERT_NE(nullptr, GetHandleInfoLoading(&manager_, handle));
  EXPECT_EQ(7, GetHandleInfoLoading(&manager_, handle)->asyncTaskIndex);
  ASSERT_EQ(0, DecHandleLoadCount(&manager_, handle));
  EXPECT_NE(nullptr, GetHandleInfo(&manager_, handle));
}

TEST(LinkListTest, InsertsAfterAndRemoves) {
  HANDLELIST head, tail, one, two;
  // InitLinkList marks the head with handle -1 and links head and tail to each other.
  // LinkListInsert places a node after the given node, and LinkListRemove joins the node's
  // neighbours.
  InitLinkList(&head, &tail);
  EXPECT_EQ(-1, head.handle);
  EXPECT_EQ(&tail, head.next);
  EXPECT_EQ(&head, tail.prev);
  int data = 0;
  LinkListInsert(&head, &one, 1, &data);
  LinkListInsert(&one, &two, 2, nullptr);
  EXPECT_EQ(&one, head.next);
  EXPECT_EQ(&two, one.next);
  EXPECT_EQ(&two, tail.prev);
  EXPECT_EQ(&data, one.data);
  LinkListRemove(&one);
  EXPECT_EQ(&two, head.next);
  EXPECT_EQ(&head, two.prev);
}

}  // namespace
