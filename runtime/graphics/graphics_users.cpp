/*
 * Walks the runtime's list of graphics users in its order and calls the chosen hook of each user
 * that set one.
 */
#include "runtime/graphics/graphics_users.h"

void TellGraphicsUsers(void (*GraphicsUser::*hook)()) {
  for (const GraphicsUser& user : RuntimeGraphicsUsers()) {
    if (user.*hook != nullptr) (user.*hook)();
  }
}

void TellGraphicsUsersModeChanging(int started) {
  for (const GraphicsUser& user : RuntimeGraphicsUsers()) {
    if (user.modeChanging != nullptr) user.modeChanging(started);
  }
}
