// The turn state machine's steps as another machine's record may show them.
// A machine follows the phase in the record of the seat whose turn it is;
// that seat's machine can be ahead of this one only as far as the steps it
// takes without waiting for this machine: up to the first step where every
// machine meets (a barrier, or a decision that waits for this machine), or
// through steps it leaves on its own (the seven's search for discarders,
// the end of a move, landing tokens, the opening banner); a late record
// lags behind it as far. Any other phase in a record is damaged: nothing
// this machine can follow.
#pragma once

// True when a seat followed from phase `from` can be showing phase `to`:
// `to` is one step on from `from` in the state machine, or several through
// steps that the followed seat's machine leaves without this machine. (A
// record lagging behind this machine at `from` shows a step `to` from
// which `from` is reachable.)
bool StepReachable(int from, int to);
