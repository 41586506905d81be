/*
 * Keeps the two awards' points and thresholds on the game state and tests the point totals for a
 * winner. ApplyAwards first hands each award to any seat whose count reaches its threshold, then
 * lowers the longest-bypass threshold when the holder's bypass has shrunk.
 */
#include "application/rules/awards.h"

void ApplyAwards(GameState& game) {
  auto& players = game.players;
  for (int seat = 0; seat < game.playerCount; ++seat) {
    if (players[seat].specialCount < game.specialThreshold) continue;
    // Raising the threshold past this seat's count means a later seat, in this pass or a later
    // call, takes over only with a strictly higher count; an equal count leaves the points where
    // they are.
    game.specialThreshold = players[seat].specialCount + 1;
    for (PlayerStatus& p : players) p.specialCardPoints = 0;
    players[seat].specialCardPoints = kAwardPoints;
  }

  for (int seat = 0; seat < game.playerCount; ++seat) {
    if (players[seat].bypassLength < game.longestThreshold) continue;
    game.longestThreshold = players[seat].bypassLength + 1;
    for (PlayerStatus& p : players) p.longestBypassPoints = 0;
    players[seat].longestBypassPoints = kAwardPoints;
    game.longestHolder = seat;
  }

  if (!IsSeat(game.longestHolder)) return;
  const int held = players[game.longestHolder].bypassLength + 1;
  // Equal whenever the holder's length is unchanged since it set the threshold, including when it
  // took the award in the loop above.
  if (game.longestThreshold == held) return;
  // The holder's bypass was cut.
  game.longestThreshold = held;
  if (held <= kLongestAwardStart) {
    game.longestHolder = kNoSeat;
    game.longestThreshold = kLongestAwardStart;
    for (PlayerStatus& p : players) p.longestBypassPoints = 0;
    return;
  }
  // With no tie the holder keeps the points at the lowered threshold; a seat that is now uniquely
  // longer reaches that threshold and takes over on the next call.
  int longest = 0;
  int sharing = 0;
  for (int seat = 0; seat < game.playerCount; ++seat) {
    const int length = players[seat].bypassLength;
    if (length > longest) {
      longest = length;
      sharing = 1;
    } else if (length == longest) {
      ++sharing;
    }
  }
  if (sharing >= 2) {
    // A tie at the top: nobody holds the points until someone builds beyond it.
    game.longestThreshold = longest + 1;
    for (PlayerStatus& p : players) p.longestBypassPoints = 0;
  }
}

VictoryCheck CheckVictory(GameState& game) {
  VictoryCheck check;
  for (int seat = 0; seat < game.playerCount; ++seat) {
    const int total = game.players[seat].PointTotal();
    if (total > game.highestTotal) game.highestTotal = total;
    if (total >= kLateGameTotal && !game.afterMusicStarted) {
      game.afterMusicStarted = true;
      check.lateGameStarted = true;
    }
    // Only the first seat in order at the winning total is kept here, unlike LastSeatAtVictory.
    if (total >= kWinningTotal && check.winner == kNoSeat) check.winner = seat;
  }
  return check;
}

int LastSeatAtVictory(const GameState& game) {
  int winner = kNoSeat;
  for (int seat = 0; seat < game.playerCount; ++seat) {
    if (game.players[seat].PointTotal() >= kWinningTotal) winner = seat;
  }
  return winner;
}
