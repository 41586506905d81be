// SpellCardDeck: the spell-card kinds the game deals, in dealing order; the
// setting scene builds it, identical on every machine of one game. Until a
// setting scene has built one, the default deck stands in.
#pragma once

#include <vector>

extern std::vector<int> SpellCardDeck;

// The default slots (14 knights, 2 each of plenty, road building and
// monopoly, 5 victories), shuffled by drawing each card with probability
// proportional to the count left.
std::vector<int> BuildDefaultSpellCardDeck();
