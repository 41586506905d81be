// Who places and who plays next: the two opening passes (forward from the
// first seat, then backward, the last seat placing twice in a row and the
// first seat last) and the passing of the turn.
#pragma once

struct SetupStep {
  int seat = 0;
  bool reverse = false;
  bool setupDone = false;  // the game proper begins with the first seat
};

SetupStep NextSetupPlacer(int current, int firstSeat, bool reverse, int playerCount);

// The next seat: forward, or backward while the turn runs in reverse.
int NextTurnSeat(int current, bool reverse, int playerCount);
