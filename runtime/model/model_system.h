// The 3-D model handles: the model-base and model managers, started as the
// last step of runtime start and ended before graphics.
#pragma once

#include "runtime/core/handle_manager.h"

constexpr int kMaxModelHandles = 32768;

extern HANDLEMANAGE ModelBaseHandleManage;
extern HANDLEMANAGE ModelHandleManage;

int InitModelSystem();
int TermModelSystem();
